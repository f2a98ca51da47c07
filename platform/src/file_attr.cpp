// Attributes, deleting files, folders and the current folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "file_internal.h"
#include "w32/error.h"

namespace w32 {

namespace files::detail {
// Writes to out only on success, and on failure leaves the reason in the last error. Success does
// not clear that error; the callers do.
bool currentDirectory(std::string* out) {
    std::vector<char> buf(PATH_MAX);
    // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 on Linux, and
    // the call is repeated. Other errors end the loop.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SetLastErrorFromErrno();
            return false;
        }
        buf.resize(buf.size() * 2);
    }
    *out = buf.data();
    return true;
}

}  // namespace files::detail

using namespace files::detail;

namespace {

DWORD getAttributes(const std::string& path) {
    struct stat st;
    // Checked first because stat would answer ENOENT for an empty name, which maps to a missing
    // file, not a missing path.
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // stat follows links, so a link reports its target and a dangling one counts as missing.
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(pathError(path, errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return attributesOf(st, path);
}

BOOL getAttributesEx(const std::string& path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (level != GetFileExInfoStandard || !info) return fail(ERROR_INVALID_PARAMETER);
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failPath(path, errno);
    // Reached only after the checks and stat have succeeded, so a failed call leaves the caller's
    // structure untouched.
    auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    d->dwFileAttributes = attributesOf(st, path);
    d->ftCreationTime = creationTime(AT_FDCWD, path.c_str(), 0, st);
    d->ftLastAccessTime = toFileTime(st.st_atim);
    d->ftLastWriteTime = toFileTime(st.st_mtim);
    // Only regular files report a size. It is split into 32-bit halves: 5 GiB, 0x140000000, gives
    // high 1 and low 0x40000000.
    std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The error for a failed call on a name: by path (telling a missing file
// from a missing folder) when the name is a whole path, else from errno.
BOOL failAt(int dirfd, const std::string& name, int err) {
    if (dirfd == AT_FDCWD) return failPath(name, err);
    return fail(ErrorFromErrno(err));
}

BOOL setAttributesAt(int dirfd, const std::string& name, DWORD attributes, bool followLink) {
    if (name.empty()) return fail(ERROR_PATH_NOT_FOUND);
    // The same flag goes to fstatat and fchmodat, so the mode that is read and the mode that is
    // written concern the same object.
    const int noFollow = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, noFollow) != 0) return failAt(dirfd, name, errno);
    mode_t mode = st.st_mode & 07777;
    // Only the read-only bit of the attributes has an effect. Setting it removes all write bits,
    // 0664 to 0444; clearing it gives write back to the owner alone, 0444 to 0644, so the group's
    // write bit is not restored.
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222))
                                                          : (isReadOnly(st) ? mode | S_IWUSR : mode);
    // An unchanged mode skips the call, so a request that changes nothing succeeds even on a file
    // whose mode the process may not change.
    if (wanted != mode && fchmodat(dirfd, name.c_str(), wanted, noFollow) != 0) return failAt(dirfd, name, errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL setAttributes(const std::string& path, DWORD attributes) { return setAttributesAt(AT_FDCWD, path, attributes, true); }

BOOL deleteFileAt(int dirfd, const std::string& name) {
    if (name.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    // Not following links means a link is itself deleted, even when its target is a folder or
    // missing.
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failAt(dirfd, name, errno);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // unlink looks at the folder's permissions, not the file's mode, so without this test a
    // read-only file would be deleted.
    if (S_ISREG(st.st_mode) && isReadOnly(st)) return fail(ERROR_ACCESS_DENIED);
    // Must come before unlinkat, which cannot be undone.
    if (pathRefusesAt(dirfd, name, kDelete)) return fail(ERROR_SHARING_VIOLATION);
    if (unlinkat(dirfd, name.c_str(), 0) != 0) return failAt(dirfd, name, errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL deleteFile(const std::string& path) { return deleteFileAt(AT_FDCWD, path); }

BOOL createDirectory(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        // For mkdir, ENOENT means a parent folder is missing, hence the path error. The mode 0777
        // above is narrowed by the process's umask.
        if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
        return failPath(path, errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL removeDirectoryAt(int dirfd, const std::string& name) {
    if (name.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) {
        if (errno == ENOTDIR) {
            struct stat st;
            // ENOTDIR can concern the name itself or a folder leading to it. If the name can be
            // examined, the leading folders are fine and the name is not a folder.
            if (fstatat(dirfd, name.c_str(), &st, 0) == 0) return fail(ERROR_DIRECTORY);
        }
        // POSIX allows either errno for a folder with contents; the general mapping would turn
        // EEXIST into ERROR_ALREADY_EXISTS.
        if (errno == EEXIST || errno == ENOTEMPTY) return fail(ERROR_DIR_NOT_EMPTY);
        return failAt(dirfd, name, errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL removeDirectory(const std::string& path) { return removeDirectoryAt(AT_FDCWD, path); }

BOOL setCurrentDirectory(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    // The current folder belongs to the whole process, so relative paths in other threads change
    // meaning too.
    if (chdir(path.c_str()) != 0) {
        if (errno == ENOTDIR) return fail(ERROR_DIRECTORY);
        return failPath(path, errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR name) { return getAttributes(pathFromW(name)); }
DWORD GetFileAttributesA(LPCSTR name) { return getAttributes(pathFromA(name)); }
BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    return getAttributesEx(pathFromW(name), level, info);
}
BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    return getAttributesEx(pathFromA(name), level, info);
}
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) { return setAttributes(pathFromW(name), attributes); }
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) { return setAttributes(pathFromA(name), attributes); }
BOOL DeleteFileW(LPCWSTR name) { return deleteFile(pathFromW(name)); }
BOOL DeleteFileA(LPCSTR name) { return deleteFile(pathFromA(name)); }
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) { return createDirectory(pathFromW(name)); }
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) { return createDirectory(pathFromA(name)); }
// The template folder and the security attributes are ignored; the result equals CreateDirectoryW
// on the second name.
BOOL CreateDirectoryExW(LPCWSTR, LPCWSTR name, LPSECURITY_ATTRIBUTES) { return createDirectory(pathFromW(name)); }
BOOL RemoveDirectoryW(LPCWSTR name) { return removeDirectory(pathFromW(name)); }
BOOL RemoveDirectoryA(LPCSTR name) { return removeDirectory(pathFromA(name)); }

namespace files {
// The w32:: qualifier is needed: a plain deleteFileAt would find this function itself and recurse
// without end.
BOOL deleteFileAt(int folder, const std::string& name) { return w32::deleteFileAt(folder, name); }
BOOL removeDirectoryAt(int folder, const std::string& name) { return w32::removeDirectoryAt(folder, name); }
BOOL setAttributesAt(int folder, const std::string& name, DWORD attributes) {
    // Passes false, so a link is not followed, unlike in SetFileAttributesW and
    // SetFileAttributesA.
    return w32::setAttributesAt(folder, name, attributes, false);
}
}  // namespace files

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::string cwd;
    if (!currentDirectory(&cwd)) return 0;
    // Cleared before copyOut, so an error that copyOut might set is not wiped out.
    SetLastError(ERROR_SUCCESS);
    return copyOut(cwd, bufferLength, buffer);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::string cwd;
    if (!currentDirectory(&cwd)) return 0;
    SetLastError(ERROR_SUCCESS);
    return copyOut(cwd, bufferLength, buffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) { return setCurrentDirectory(pathFromW(path)); }
BOOL SetCurrentDirectoryA(LPCSTR path) { return setCurrentDirectory(pathFromA(path)); }

}  // namespace w32
