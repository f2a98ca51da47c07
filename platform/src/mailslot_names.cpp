// Where a mailslot name lives: see w32/mailslot.h for the mapping.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

#include "ipc_socket.h"
#include "mailslot_place.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/mailslot.h"

namespace w32::mailslot {

namespace {

// This and the two names below must be lower case, as they are compared with lowered input.
const std::string kPrefix = "\\\\.\\mailslot\\";
const std::string kClientPrefix = "ulv\\bxclient\\";
const std::string kServer = "ulv\\bxserver";

// The account of a user name, compared as Windows compares them: without
// case (tried as written, then in lower case, the usual form here).
bool lookupUser(const std::string& name, uid_t& uid) {
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    for (const std::string& candidate : {name, ipc::asciiLower(name)}) {
        // getpwnam_r returns 0 for an unknown user as well, so found must be checked too.
        if (getpwnam_r(candidate.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
            uid = found->pw_uid;
            return true;
        }
    }
    return false;
}

// Empty on failure. placeOf then looks the user up by name, and still recognises the own account
// by its uid.
std::string ownUserName() {
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
    return {};
}

// The runtime folder of another user, when it is really theirs.
std::string runtimeOf(uid_t uid) {
    std::string dir = folders::machinePath("run/user/" + std::to_string(uid) + "/ulv");
    struct stat st;
    // lstat does not follow links, so a link in the folder's place fails the directory test.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
    return dir;
}

// base/folders...
std::string folderOf(const SlotPlace& place) {
    std::string dir = place.base;
    for (const auto& f : place.folders) dir += "/" + f;
    return dir;
}

}  // namespace

// Sorts a name into one of three places: the server name goes to the machine's folder, a client
// name to that user's runtime folder, and any other name to the caller's own. Reader and writer
// both come through here, so they agree on the path.
bool placeOf(const std::string& name, SlotPlace& place) {
    place = SlotPlace{};
    if (name.size() <= kPrefix.size() || ipc::asciiLower(name.substr(0, kPrefix.size())) != kPrefix) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Keeps the case as written, since the account lookup tries that spelling first; the file name
    // uses the lowered copy.
    std::string rest = name.substr(kPrefix.size());
    std::string lower = ipc::asciiLower(rest);
    bool own = true;
    uid_t uid = geteuid();
    if (lower == kServer) {
        place.machine = true;
        place.base = folders::machineMailslots();
    } else if (lower.compare(0, kClientPrefix.size(), kClientPrefix) == 0) {
        std::string user = rest.substr(kClientPrefix.size());
        // The user must be the last part of the name, so a further backslash is refused.
        if (user.empty() || user.find('\\') != std::string::npos) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        if (ipc::asciiLower(user) != ipc::asciiLower(ownUserName())) {
            if (!lookupUser(user, uid)) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return false;
            }
            // A different spelling can still lead to the caller's own uid.
            own = uid == geteuid();
            if (!own && runtimeOf(uid).empty()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return false;
            }
        }
    }
    if (!place.machine) {
        place.owner = uid;
        if (own) {
            place.base = folders::userRuntime();
            if (place.base.empty()) return false;
            place.folders = {"mailslots"};
        } else {
            place.base = folders::machinePath("run/user");
            place.folders = {std::to_string(uid), "ulv", "mailslots"};
        }
    }
    const std::string dir = folderOf(place);
    sockaddr_un probe;
    // One byte is kept for the terminating zero; with Linux's 108-byte sun_path, room is 107.
    const std::size_t room = sizeof probe.sun_path - 1;
    // Reserves the slash and the 17 characters of a hashed name, so the fallback of fileNameFor
    // fits. With room 107, the longest folder is 89 characters.
    if (dir.size() + 1 + 17 > room) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // A 60-character folder leaves 107 - 60 - 1 = 46 for the file name. Using the lowered name
    // makes all ASCII case variants meet at one socket.
    place.file = ipc::fileNameFor(lower, room - dir.size() - 1);
    return true;
}

std::string pathOf(const SlotPlace& place) { return folderOf(place) + "/" + place.file; }

// An empty result means failure, with the last error left by placeOf.
std::string socketPath(const std::string& name) {
    SlotPlace place;
    return placeOf(name, place) ? pathOf(place) : std::string();
}

}  // namespace w32::mailslot
