// The temporary folder and names, full and long path names, free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "file_internal.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace w32 {

using namespace files::detail;

namespace {

// On success the path ends in '/', so callers can append a name directly.
bool tempPath(std::string* out) {
    std::string dir = folders::userTemp();
    if (dir.empty()) return false;  // userTemp set the last error
    *out = dir + "/";
    return true;
}

// The next number to try; starts somewhere different in each process.
UINT nextUnique() {
    // Initialised once per process, even with several threads, and then only advanced atomically,
    // so concurrent callers draw different counter values.
    static std::atomic<UINT> counter{static_cast<UINT>(getpid()) * 2654435761u ^ static_cast<UINT>(time(nullptr))};
    for (;;) {
        // Only the low 16 bits are used, so after 0xFFFF the numbers wrap round. 0 is skipped
        // because GetTempFileName returns it for failure.
        UINT n = counter.fetch_add(1) & 0xFFFF;
        if (n != 0) return n;
    }
}

// The first three characters (not bytes) of the prefix.
std::string prefixOf(const std::string& utf8) {
    std::size_t i = 0;
    for (int chars = 0; i < utf8.size() && chars < 3; ++chars) {
        // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so a character is
        // never cut in half. "éabc" gives "éab", which is four bytes.
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return utf8.substr(0, i);
}

// Folder "/tmp", prefix "abcd" and number 0x1A2B give "/tmp/abc1A2B.tmp". The hex digits are not
// padded, so the length of the name varies with the number.
std::string tempName(const std::string& folder, const std::string& prefix, UINT unique) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", unique);
    std::string name = folder;
    if (name.empty() || name.back() != '/') name += '/';
    return name + prefixOf(prefix) + hex + ".tmp";
}

// Forms (and with unique 0 creates) the name; `units` gives the length of a
// name in the caller's text form for the MAX_PATH check.
template <class Units>
UINT makeTempFileName(const std::string& folder, const std::string& prefix, UINT unique, std::string* out, Units units) {
    if (folder.empty()) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // A number chosen by the caller only forms the name: no file is created and an existing one is
    // not noticed. Just 16 bits count, so 0x12345 becomes 0x2345 and 0x10000 becomes 0, then 1.
    if (unique != 0) {
        unique &= 0xFFFF;
        if (unique == 0) unique = 1;  // a result of 0 would read as failure
        *out = tempName(folder, prefix, unique);
        // MAX_PATH includes the terminator, so the longest accepted name has MAX_PATH - 1 units.
        if (units(*out) >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        SetLastError(ERROR_SUCCESS);
        return unique;
    }
    // There are 0xFFFF nonzero 16-bit numbers, so a caller running alone tries each one once
    // before giving up with ERROR_FILE_EXISTS.
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        UINT n = nextUnique();
        std::string name = tempName(folder, prefix, n);
        // Checked before the open, so no file is left behind under a name the caller could not be
        // given.
        if (units(name) >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // O_CREAT with O_EXCL tests and creates in one step, so two processes cannot both claim
        // the same name. The empty file stays behind after the close to keep the name reserved.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            close(fd);
            *out = name;
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        // A taken name only means trying the next number. Other errors would come back for every
        // number, so they end the search.
        if (errno == EEXIST) continue;
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(errno));
        return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Lengths in the caller's own text form, without terminator. They differ from the UTF-8 byte count
// as soon as the name has non-ASCII characters.
std::size_t ansiUnits(const std::string& s) { return text::utf8ToAnsi(s).size(); }
std::size_t wideUnits(const std::string& s) { return text::utf8ToUtf16(s).size(); }

// The absolute, lexically resolved form; *fileStart: byte offset of the
// last part, or npos when the path ends with '/'.
bool fullPath(const std::string& name, std::string* out, std::size_t* fileStart) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        std::string cwd;
        if (!currentDirectory(&cwd)) return false;
        path = cwd + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    // "/a/./b//../c" becomes "/a/c": empty and "." parts vanish and ".." removes the part before
    // it, or nothing at the root. Links are not looked at, so "/a/link/.." is "/a" wherever the
    // link leads, and the path need not exist.
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string result;
    for (auto& p : parts) result += "/" + p;
    // Splitting loses a final '/', so it is taken from the name as given and put back. An empty
    // result is the root itself.
    bool trailing = !name.empty() && name.back() == '/';
    if (result.empty() || trailing) {
        result += "/";
        *fileStart = std::string::npos;
    } else {
        *fileStart = result.rfind('/') + 1;
    }
    *out = result;
    return true;
}

template <class Char>
DWORD fullPathName(const std::string& name, DWORD bufferLength, Char* buffer, Char** filePart) {
    if (name.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full;
    std::size_t fileStart;
    if (!fullPath(name, &full, &fileStart)) return 0;
    DWORD n = copyOut(full, bufferLength, buffer);
    if (filePart) {
        *filePart = nullptr;
        // A result below bufferLength means the text was copied. Otherwise the buffer does not
        // hold the path and the file part stays null, as it does for a path ending in '/'.
        if (n < bufferLength && fileStart != std::string::npos) {
            // fileStart counts UTF-8 bytes, but the buffer holds Char units, so the text before
            // the file part is converted and measured. In "/é/x" the last part starts at byte 4
            // but at UTF-16 unit 3.
            std::string head = full.substr(0, fileStart);
            std::size_t offset;
            if constexpr (sizeof(Char) == 1) offset = text::utf8ToAnsi(head).size();
            else offset = text::utf8ToUtf16(head).size();
            *filePart = buffer + offset;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return n;
}

// No short names are expanded: the path comes back as it was given, once stat has shown that it
// exists. As stat follows links, a link to a missing target fails.
template <class Char>
DWORD longPathName(const std::string& path, Char* buffer, DWORD bufferLength) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(pathError(path, errno));
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return copyOut(path, bufferLength, buffer);
}

BOOL diskFreeSpace(const std::string& dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                   PULARGE_INTEGER totalFree) {
    struct statvfs vfs;
    // An empty directory means the current folder.
    std::string path = dir.empty() ? "." : dir;
    if (statvfs(path.c_str(), &vfs) != 0) return failPath(path, errno);
    // The block counts of statvfs are in units of f_frsize; f_bsize stands in when that is 0. The
    // 64-bit unit keeps the products from being computed in 32 bits.
    std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out the blocks reserved for privileged users, while f_bfree below includes
    // them, so the caller's figure can be the smaller one.
    if (freeToCaller) freeToCaller->QuadPart = vfs.f_bavail * unit;
    if (total) total->QuadPart = vfs.f_blocks * unit;
    if (totalFree) totalFree->QuadPart = vfs.f_bfree * unit;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    std::string path;
    if (!tempPath(&path)) return 0;
    // Cleared before the copy, so that an error set by copyOut would not be wiped out.
    SetLastError(ERROR_SUCCESS);
    return copyOut(path, bufferLength, buffer);
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    std::string path;
    if (!tempPath(&path)) return 0;
    SetLastError(ERROR_SUCCESS);
    return copyOut(path, bufferLength, buffer);
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    UINT n = makeTempFileName(pathFromW(path), pathFromW(prefix), unique, &name, wideUnits);
    // The buffer must have room for MAX_PATH units, as no length is passed in. makeTempFileName
    // has already refused longer names, so this copy fits; on failure the buffer is left
    // untouched.
    if (n) copyOut(name, MAX_PATH, tempFileName);
    return n;
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    // Measured in ANSI units, since that is the form written to this caller's buffer; the wide
    // call counts UTF-16 units.
    UINT n = makeTempFileName(pathFromA(path), pathFromA(prefix), unique, &name, ansiUnits);
    if (n) copyOut(name, MAX_PATH, tempFileName);
    return n;
}

DWORD GetFullPathNameW(LPCWSTR name, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    return fullPathName(pathFromW(name), bufferLength, buffer, filePart);
}
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    return fullPathName(pathFromA(name), bufferLength, buffer, filePart);
}
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
    return longPathName(pathFromW(shortPath), longPath, bufferLength);
}
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength) {
    return longPathName(pathFromA(shortPath), longPath, bufferLength);
}
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    return diskFreeSpace(pathFromW(directory), freeToCaller, total, totalFree);
}
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    return diskFreeSpace(pathFromA(directory), freeToCaller, total, totalFree);
}

}  // namespace w32
