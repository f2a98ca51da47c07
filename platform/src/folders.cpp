#include "w32/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "w32/error.h"

namespace w32::folders {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string stripSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s == "/") s.clear();
    return s;
}

}  // namespace

std::string root() { return stripSlash(env("ULV_ROOT")); }

std::string machinePath(const std::string& relative) {
    std::string rel = relative;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    return root() + "/" + rel;
}

std::string windowsFolder() { return machinePath("etc/ulv"); }
std::string machineRuntime() { return machinePath("run/ulv"); }
std::string machineMailslots() { return machinePath("run/ulv-mailslots"); }

bool isMachineOwner(uid_t uid) {
    if (uid == 0) return true;
    std::string sandbox = root();
    struct stat st;
    return !sandbox.empty() && stat(sandbox.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

namespace {

// Path, or the nearest folder above it that exists (where the missing ones
// would be made), with its stat in st; empty when there is none.
std::string nearestExisting(const std::string& path, struct stat& st) {
    std::string at = path;
    while (stat(at.c_str(), &st) != 0) {
        if (at.size() <= 1) return {};
        const auto slash = at.rfind('/');
        at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
    }
    return at;
}

// Whether what lies at path, or the nearest folder above it that exists,
// belongs to the effective user or root: a home or settings folder of
// another account (kept across su without "-") does not, and nothing of
// this user's is made there.
bool notAnotherUsers(const std::string& path) {
    struct stat st;
    return !nearestExisting(path, st).empty() && (st.st_uid == geteuid() || st.st_uid == 0);
}

// The home folder the passwd database gives the effective user, in the
// machine (below $ULV_ROOT); empty when there is none.
std::string passwdHome() {
    const passwd* pw = getpwuid(geteuid());
    if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/') return {};
    const std::string dir = stripSlash(pw->pw_dir);
    return dir.empty() ? root() + "/" : root() + dir;
}

// $NAME when it is an absolute folder that is not another user's, else
// home() + underHome (found only then).
std::string ownOr(const char* name, const char* underHome) {
    std::string x = env(name);
    if (!x.empty() && x.front() == '/' && notAnotherUsers(x)) return stripSlash(x).empty() ? "/" : stripSlash(x);
    return home() + underHome;
}

}  // namespace

std::string home() {
    std::string h = env("HOME");
    h = h.empty() ? passwdHome() : (stripSlash(h).empty() ? "/" : stripSlash(h));
    if (!h.empty() && notAnotherUsers(h)) return h;
    // Another account's home: the user's own from the passwd database when
    // that is not another's either; else the one given (the folders' modes
    // keep a user who is not root out of what is another's).
    const std::string own = passwdHome();
    if (!own.empty() && notAnotherUsers(own)) return own;
    return h.empty() ? "/" : h;
}

std::string userConfig() { return ownOr("XDG_CONFIG_HOME", "/.config"); }

std::string userDataHome() { return ownOr("XDG_DATA_HOME", "/.local/share"); }

std::string userData() {
    const std::string data = userDataHome();
    return (data == "/" ? std::string() : data) + "/ulv";
}

namespace {

bool ours(uid_t uid) { return uid == 0 || uid == geteuid(); }

// Whether only the user or root may replace an entry (its lstat) of a
// folder (its stat): the folder is theirs, and open to others only when
// sticky and the entry is theirs as well.
bool keptIn(const struct stat& folder, const struct stat& entry) {
    if (!ours(folder.st_uid)) return false;
    if (!(folder.st_mode & 022)) return true;
    return (folder.st_mode & S_ISVTX) && ours(entry.st_uid);
}

// Whether each name on the way to dir, as it is written (a link included,
// before it is followed), lies in a folder where only the user or root may
// replace it.
bool wayKept(const std::string& dir) {
    std::string at = dir.front() == '/' ? "/" : ".";
    std::size_t pos = 0;
    for (int names = 0; pos < dir.size(); ++names) {
        if (names == 256) return false;
        std::size_t end = dir.find('/', pos);
        if (end == std::string::npos) end = dir.size();
        const std::string name = dir.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == ".") continue;
        const std::string next = at == "/" ? "/" + name : at + "/" + name;
        struct stat folder {}, entry {};
        if (stat(at.c_str(), &folder) != 0 || lstat(next.c_str(), &entry) != 0 || !keptIn(folder, entry))
            return false;
        at = next;
    }
    return true;
}

// Whether no other user can change what lies under dir: no other user's
// name leads to it (see wayKept), and the folder and every folder above it
// (links resolved) belong to root or the effective user, any of them that
// others may write to being sticky (as /tmp is), so that nobody else can
// rename or replace what the user makes there. A regular file at dir (a
// module to load) must also be theirs and writable by its owner alone.
bool othersCannotSwap(const std::string& dir) {
    if (dir.empty() || !wayKept(dir)) return false;
    char* resolved = realpath(dir.c_str(), nullptr);
    if (!resolved) return false;
    std::string p = resolved;
    std::free(resolved);
    for (bool atPath = true;; atPath = false) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !ours(st.st_uid)) return false;
        if (!S_ISDIR(st.st_mode) && !(atPath && S_ISREG(st.st_mode) && !(st.st_mode & 022))) return false;
        if ((st.st_mode & 022) && !(st.st_mode & S_ISVTX)) return false;
        if (p == "/") return true;
        auto slash = p.rfind('/');
        p = slash == 0 ? "/" : p.substr(0, slash);
    }
}

// The user's session folder that the login manager makes ($ULV_ROOT/run/user/
// <uid>, in a folder only root may change), when it is there and the user's
// alone; empty otherwise.
std::string sessionFolder() {
    const std::string dir = machinePath("run/user/" + std::to_string(geteuid()));
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077))
        return {};
    auto slash = dir.rfind('/');
    if (!othersCannotSwap(slash == 0 ? "/" : dir.substr(0, slash))) return {};
    return dir;
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
    return host;
}

// Where userRuntime() lives without XDG_RUNTIME_DIR when there is no session
// folder: in the user's cache folder, one per machine (a home shared between
// machines holds sockets and locks of each).
std::string homeRuntime() {
    return ownOr("XDG_CACHE_HOME", "/.cache") + "/ulv/run-" + hostName();
}

}  // namespace

bool othersCannotChange(const std::string& path) {
    struct stat st;
    return othersCannotSwap(nearestExisting(path, st));
}

std::string userRuntimePath() {
    std::string base = env("XDG_RUNTIME_DIR");
    if (!base.empty() && base.front() == '/') return stripSlash(base) + "/ulv";
    std::string session = sessionFolder();
    if (!session.empty()) return session + "/ulv";
    return homeRuntime();
}

std::string userRuntime() {
    const std::string dir = userRuntimePath();
    std::string base = env("XDG_RUNTIME_DIR");
    if (!base.empty() && base.front() == '/') {
        // The session's runtime folder must be there and the user's own:
        // nothing is made in another user's (an environment kept across su
        // gives root the user's) nor in place of one that is gone, where it
        // would later refuse that user's own programs.
        struct stat st;
        if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return {};
        }
    } else {
        // A fallback that no other user can make first: under the session
        // folder or the user's home, each folder above it out of others'
        // reach (a cache folder in a shared place is refused). The folders
        // that are there already are checked before any is made, so that
        // nothing is made inside another user's folder.
        const std::string parent = dir.substr(0, dir.rfind('/'));
        if (!othersCannotChange(parent)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return {};
        }
        if (!makeDirs(parent, 0700)) return {};
        if (!othersCannotSwap(parent)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return {};
        }
    }
    if (!makePrivateDir(dir)) return {};
    return dir;
}

std::string userTemp() {
    std::string rt = userRuntime();
    if (rt.empty()) return {};
    std::string dir = rt + "/tmp";
    if (!makePrivateDir(dir)) return {};
    return dir;
}

std::string programFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string p(buf.data(), static_cast<size_t>(n));
    auto slash = p.rfind('/');
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool makeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        i = j + 1;
        if (cur.empty()) continue;
        struct stat st;
        if (stat(cur.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return false;
            }
            continue;
        }
        if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    return true;
}

namespace {

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// mkdir with an exact mode (mkdir's own is cut by the umask): made private
// first, opened up once it is there. EEXIST is no failure. Missing parents
// are made 0755 exactly: other users must pass them.
bool makeOneDir(const std::string& path, unsigned mode) {
    std::string parent = parentOf(path);
    if (!parent.empty() && !makeOpenDirs(parent)) return false;
    if (mkdir(path.c_str(), 0700) == 0) {
        if (chmod(path.c_str(), mode) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    }
    if (errno == EEXIST) return true;
    SetLastErrorFromErrno();
    return false;
}

// lstat of a folder that must be a real directory of the machine's owner.
bool statMachineOwned(const std::string& path, struct stat& st) {
    if (lstat(path.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || !isMachineOwner(st.st_uid)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace

bool makeOpenDirs(const std::string& path) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return makeOneDir(path, 0755);
}

bool makeMachineRuntime() {
    const std::string dir = machineRuntime();
    if (!makeOneDir(dir, 01777)) return false;
    struct stat st;
    if (!statMachineOwned(dir, st)) return false;
    if ((st.st_mode & 07777) == 01777) return true;
    if (st.st_uid == geteuid() && chmod(dir.c_str(), 01777) == 0) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

bool isMachineFolder(const std::string& path) {
    struct stat st;
    if (!statMachineOwned(path, st)) return false;
    if (st.st_mode & 022) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool makeMachineFolder(const std::string& path) { return makeOneDir(path, 0755) && isMachineFolder(path); }

bool makePrivateDir(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirs(path.substr(0, slash), 0755)) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

namespace {

// Why the private folder dir could not be had, just after makePrivateDir
// failed with err.
std::string privateDirFault(const std::string& dir, int err) {
    struct stat st;
    if (lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return "the lock folder " + dir + " is not a folder";
    if (lstat(dir.c_str(), &st) == 0 && st.st_uid != geteuid())
        return "the lock folder " + dir + " is another user's (uid " + std::to_string(st.st_uid) +
               "); root may remove it";
    return "the lock folder " + dir + " cannot be made (" + std::strerror(err) + ")";
}

}  // namespace

std::string userLocks(std::string* why) {
    auto refuse = [&](const std::string& text, DWORD code) {
        if (why) *why = text;
        SetLastError(code);
        return std::string();
    };
    if (geteuid() == 0) {
        // Below the machine's /run, which only root may change.
        const std::string dir = machinePath("run/ulv-locks");
        if (!othersCannotChange(parentOf(dir)))
            return refuse("the lock folder " + dir + " is in a folder other users may change", ERROR_ACCESS_DENIED);
        errno = 0;
        if (!makePrivateDir(dir)) {
            const int err = errno;
            return refuse(privateDirFault(dir, err), GetLastError());
        }
        return dir;
    }
    // In the machine's runtime folder, by user id: the one place that every
    // writer of the user on this machine finds, whatever it sees of the
    // user's home (hidden, read-only, shared with a container under another
    // host name), so no host name in it either.
    const std::string runtime = machineRuntime(), dir = runtime + "/locks." + std::to_string(geteuid());
    struct stat st;
    errno = 0;
    if (!makeMachineRuntime()) {
        const int err = errno;
        if (lstat(runtime.c_str(), &st) != 0)
            return refuse("the machine's runtime folder " + runtime + " is not there and this user may not make it (" +
                              std::strerror(err) + ")",
                          GetLastError());
        return refuse("the machine's runtime folder " + runtime + " is not root's sticky folder open to all",
                      GetLastError());
    }
    errno = 0;
    if (!makePrivateDir(dir)) {
        const int err = errno;
        return refuse(privateDirFault(dir, err), GetLastError());
    }
    return dir;
}

}  // namespace w32::folders
