// Attributes, deleting files, folders and the current folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "file_internal.h"
#include "w32/error.h"

namespace w32 {

namespace files::detail {
bool currentDirectory(std::string* out) {
    std::vector<char> buf(PATH_MAX);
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
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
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
    auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    d->dwFileAttributes = attributesOf(st, path);
    d->ftCreationTime = creationTime(AT_FDCWD, path.c_str(), 0, st);
    d->ftLastAccessTime = toFileTime(st.st_atim);
    d->ftLastWriteTime = toFileTime(st.st_mtim);
    std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL setAttributes(const std::string& path, DWORD attributes) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failPath(path, errno);
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222))
                                                          : (isReadOnly(st) ? mode | S_IWUSR : mode);
    if (wanted != mode && chmod(path.c_str(), wanted) != 0) return failPath(path, errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL deleteFile(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return failPath(path, errno);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(st.st_mode) && isReadOnly(st)) return fail(ERROR_ACCESS_DENIED);
    if (pathRefuses(path, kDelete)) return fail(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0) return failPath(path, errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL createDirectory(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
        return failPath(path, errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL removeDirectory(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (rmdir(path.c_str()) != 0) {
        if (errno == ENOTDIR) {
            struct stat st;
            if (stat(path.c_str(), &st) == 0) return fail(ERROR_DIRECTORY);
        }
        if (errno == EEXIST || errno == ENOTEMPTY) return fail(ERROR_DIR_NOT_EMPTY);
        return failPath(path, errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL setCurrentDirectory(const std::string& path) {
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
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
BOOL CreateDirectoryExW(LPCWSTR, LPCWSTR name, LPSECURITY_ATTRIBUTES) { return createDirectory(pathFromW(name)); }
BOOL RemoveDirectoryW(LPCWSTR name) { return removeDirectory(pathFromW(name)); }
BOOL RemoveDirectoryA(LPCSTR name) { return removeDirectory(pathFromA(name)); }

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::string cwd;
    if (!currentDirectory(&cwd)) return 0;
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
