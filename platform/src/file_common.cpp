// Path conversion, error mapping, times and attributes for the file calls.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file_internal.h"
#include "w32/time.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32::files::detail {

// Helpers shared by the file calls, covering the way in and the way out. Caller strings become
// UTF-8 paths, and results go back through copyOut in the caller's encoding. An errno passes
// through pathError, which may look at the parent folder, and failPath or fail stores the code and
// returns FALSE, so a caller can return their result directly. Stat data becomes FILETIME values
// and attribute bits. The only state touched is the last error.
std::string pathFromW(LPCWSTR name) { return text::utf16ToUtf8(text::view(name)); }
std::string pathFromA(LPCSTR name) { return name ? text::ansiToUtf8(name) : std::string(); }

// A run of slashes counts as one separator: "a//b" gives "a" and "//x" gives "/". A bare name
// gives ".", so the result can always be opened or passed to stat.
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    while (slash > 0 && path[slash - 1] == '/') --slash;
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view baseNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ENOENT alone does not say whether the file or its folder is absent, so the parent is looked up
// after the failure. With "d/x", a missing "d" gives ERROR_PATH_NOT_FOUND and an existing one
// ERROR_FILE_NOT_FOUND.
DWORD pathError(const std::string& path, int err) {
    if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    if (err == ENOENT) {
        std::string parent = parentOf(path);
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    return ErrorFromErrno(err);
}

BOOL failPath(const std::string& path, int err) {
    SetLastError(pathError(path, err));
    return FALSE;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

FILETIME toFileTime(const timespec& ts) { return filetime::fromTimespec(ts); }

bool fromFileTime(const FILETIME& ft, timespec* ts) {
    if (filetime::toU64(ft) == 0) return false;  // zero: leave that time as it is
    *ts = filetime::toTimespec(ft);
    return true;
}

FILETIME creationTime(int dirfd, const char* path, int statxFlags, const struct stat& st) {
    struct statx sx;
    // statx can succeed without supplying a birth time, so the mask must be tested too.
    if (statx(dirfd, path, statxFlags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        timespec ts{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
        return toFileTime(ts);
    }
    const timespec& c = st.st_ctim;
    const timespec& m = st.st_mtim;
    bool cFirst = c.tv_sec < m.tv_sec || (c.tv_sec == m.tv_sec && c.tv_nsec < m.tv_nsec);
    return toFileTime(cFirst ? c : m);
}

DWORD attributesOf(const struct stat& st, std::string_view name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
    if (isReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    std::string_view base = baseNameOf(name);
    // The size test leaves out "." and the comparison "..", while ".profile" counts as hidden.
    if (base.size() > 1 && base[0] == '.' && base != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

DWORD copyOut(const std::string& utf8, DWORD bufferLength, LPSTR buffer) {
    std::string ansi = text::utf8ToAnsi(utf8);
    // A result that does not fit returns the size with its terminator and leaves the buffer alone;
    // success returns the length without it. "abc" needs bufferLength 4 and then returns 3.
    if (!buffer || ansi.size() + 1 > bufferLength) return static_cast<DWORD>(ansi.size() + 1);
    std::memmove(buffer, ansi.data(), ansi.size());  // the buffer may hold the input
    buffer[ansi.size()] = 0;
    return static_cast<DWORD>(ansi.size());
}

DWORD copyOut(const std::string& utf8, DWORD bufferLength, LPWSTR buffer) {
    std::u16string wide = text::utf8ToUtf16(utf8);
    if (!buffer || wide.size() + 1 > bufferLength) return static_cast<DWORD>(wide.size() + 1);
    std::memmove(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}

}  // namespace w32::files::detail
