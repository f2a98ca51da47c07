// Pieces the file sources share: path conversion, errno-to-Windows mapping
// with the file/path distinction, times, attributes, the share records.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include <string>
#include <string_view>

#include "w32/file.h"

namespace w32::files::detail {

// Paths of A and W forms as UTF-8 for the kernel.
std::string pathFromW(LPCWSTR name);
std::string pathFromA(LPCSTR name);

// The Windows error for a failed call on `path`: ENOENT is
// ERROR_PATH_NOT_FOUND when the parent folder is missing, else
// ERROR_FILE_NOT_FOUND; ENOTDIR is ERROR_PATH_NOT_FOUND.
DWORD pathError(const std::string& path, int err);
// Sets it as the last error and returns FALSE.
BOOL failPath(const std::string& path, int err);
BOOL fail(DWORD code);

// The folder part of a path ("." for a bare name, "/" for the root).
std::string parentOf(const std::string& path);
// The part after the last '/'.
std::string_view baseNameOf(std::string_view path);

// Unix times <-> FILETIME. Kept here until the time facility offers them.
FILETIME toFileTime(const timespec& ts);
bool fromFileTime(const FILETIME& ft, timespec* ts);
// The creation time: birth time where the file system keeps one, else the
// earlier of change and modification times.
FILETIME creationTime(int dirfd, const char* path, int statxFlags, const struct stat& st);

// Attributes of a stat result for a name (see file.h).
DWORD attributesOf(const struct stat& st, std::string_view name);
inline bool isReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Share records (see file.h). Bits of the three rights.
inline constexpr unsigned kRead = 1, kWrite = 2, kDelete = 4;
// The rights an access mask asks for, in the kRead/kWrite/kDelete bits.
unsigned rightsOf(DWORD access);
// Takes the records of an open on its descriptor and tests them against the
// other handles. False with ERROR_SHARING_VIOLATION (records dropped) on a
// conflict. Descriptors of non-regular files take no records.
bool takeShareRecords(int fd, unsigned rights, DWORD share);
// Whether some handle other than `fd` refuses to share any of `rights`.
bool refuses(int fd, unsigned rights);
// Whether some other handle of the file at `path` (not following a final
// link) refuses to share any of `rights`. False when it cannot tell.
bool pathRefuses(const std::string& path, unsigned rights);
// The same for a name in the folder open as dirfd (or AT_FDCWD).
bool pathRefusesAt(int dirfd, const std::string& name, unsigned rights);

// Copies `from` onto `to` through a temporary file beside `to`; with
// failIfExists the final step does not replace an existing target.
// Sets the last error on failure.
bool copyFile(const std::string& from, const std::string& to, bool failIfExists);

// The current folder; false with the last error set.
bool currentDirectory(std::string* out);

// Text copied into caller buffers by the length-returning calls: the length
// without terminator when it fits, else the size needed.
DWORD copyOut(const std::string& utf8, DWORD bufferLength, LPSTR buffer);
DWORD copyOut(const std::string& utf8, DWORD bufferLength, LPWSTR buffer);

}  // namespace w32::files::detail
