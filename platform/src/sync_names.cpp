// Kernel-object names to files: the Global\ and Local\ prefixes, escaping
// and hashing of names that do not fit a file name.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "sync_objectfile.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace w32::kernel {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// $ULV_ROOT/run/ulv (see folders::makeMachineRuntime). When it is missing
// and cannot be made (no right to create it), the user's own "global" folder
// stands in: the names are then shared among this user's processes only. A
// folder that is there but not as it must be is refused.
std::string globalFolder() {
    std::string dir = folders::machineRuntime();
    if (folders::makeMachineRuntime()) return dir;
    struct stat st;
    if (lstat(dir.c_str(), &st) == 0) return {};
    std::string user = folders::userRuntime();
    if (user.empty()) return {};
    std::string fallback = user + "/global";
    if (!folders::makePrivateDir(fallback)) return {};
    return fallback;
}

const char* kindPrefix(Kind kind) {
    switch (kind) {
        case Kind::Mutex: return "mutex";
        case Kind::Event: return "event";
        case Kind::Mapping: return "mapping";
    }
    return "object";
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) length = 0;
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string_view withoutPrefix(std::string_view name, bool* global) {
    bool isGlobal = false;
    if (startsWithNoCase(name, "Global\\")) {
        isGlobal = true;
        name.remove_prefix(7);
    } else if (startsWithNoCase(name, "Local\\")) {
        name.remove_prefix(6);
    }
    if (global) *global = isGlobal;
    return name;
}

std::string objectPath(Kind kind, std::string_view name, bool* global) {
    bool isGlobal = false;
    name = withoutPrefix(name, &isGlobal);
    if (global) *global = isGlobal;
    std::string dir = isGlobal ? globalFolder() : folders::userRuntime();
    if (dir.empty()) return {};

    std::string file = std::string(kindPrefix(kind)) + ".";
    for (char c : name) {
        if (c == '/') file += "%2F";
        else if (c == '%') file += "%25";
        else file += c;
    }
    // '#' after the kind keeps hashed names apart from escaped ones, which
    // always have '.' there.
    if (file.size() > NAME_MAX) file = std::string(kindPrefix(kind)) + "#" + sha256Hex(name);
    return dir + "/" + file;
}

std::optional<std::string> nameFromWide(LPCWSTR name) {
    if (!name || !*name) return std::nullopt;
    return text::utf16ToUtf8(text::view(name));
}

std::optional<std::string> nameFromAnsi(LPCSTR name) {
    if (!name || !*name) return std::nullopt;
    return text::ansiToUtf8(name);
}

}  // namespace w32::kernel
