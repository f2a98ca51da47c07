#include "safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/time.h"

namespace ulvlog {

namespace {

constexpr w32::DWORD kLockOffsetHigh = 0x3FFFFFFFu;  // just below the share-mode records at 2^62
constexpr w32::DWORD kLockOffsetLow = 0xFFFFFFF0u;
constexpr w32::ULONGLONG kLockTotalMs = 10000;

std::string folderpart(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// No symbolic link on the way to the folder: each component is opened with
// O_NOFOLLOW relative to the one before, so "X//a", "X/./b" and
// "X/real/../c" pass as the same folders spelled otherwise. 0 when reached;
// else ERROR_ACCESS_DENIED for a link, or the error of a folder that is
// missing or not a folder.
w32::DWORD reachedwithoutlinks(const std::string& folder) {
    int dir = open(folder.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return w32::ErrorFromErrno(errno);
    std::size_t at = 0;
    while (at <= folder.size()) {
        std::size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        std::string part = folder.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int err = errno;
            struct stat st {};
            bool link = fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            close(dir);
            if (link || err == ELOOP) return w32::ERROR_ACCESS_DENIED;
            return err == ENOENT || err == ENOTDIR ? w32::ERROR_PATH_NOT_FOUND : w32::ErrorFromErrno(err);
        }
        close(dir);
        dir = next;
    }
    close(dir);
    return 0;
}

// Whether another user may change the folder, or the nearest folder above
// it that exists. Something else in its place is no such folder: the open
// then fails with its own error.
bool othersmaychange(const std::string& folder) {
    std::string existing = folder;
    struct stat st {};
    while (stat(existing.c_str(), &st) != 0) {
        if (existing == "/" || existing == ".") return false;
        existing = folderpart(existing);
    }
    return S_ISDIR(st.st_mode) && !w32::folders::othersCannotChange(existing);
}

bool plainfile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

}  // namespace

w32::HANDLE openlogfile(const std::string& path, w32::DWORD access, w32::DWORD disposition, std::string* refusal) {
    const bool privileged = geteuid() == 0;
    // Whoever may change a folder on the way (another user's folder, or one
    // open to others without the sticky bit) could take the log's name and
    // so silence it or read its rows: no writer's log lies there.
    if (othersmaychange(folderpart(path))) {
        if (refusal) *refusal = "another user may change a folder on the way to it";
        w32::SetLastError(w32::ERROR_ACCESS_DENIED);
        return w32::INVALID_HANDLE_VALUE;
    }
    struct stat before {};
    if (privileged) {
        w32::DWORD refused = reachedwithoutlinks(folderpart(path));
        if (refused == w32::ERROR_ACCESS_DENIED && refusal) *refusal = "a symbolic link on the way to its folder";
        const bool exists = !refused && lstat(path.c_str(), &before) == 0;
        // Nor is another user's file its log: that user could hold its lock
        // bytes and share records, and would read every row.
        if (exists && (!plainfile(before) || before.st_uid != geteuid())) {
            refused = w32::ERROR_ACCESS_DENIED;
            if (refusal)
                *refusal = !plainfile(before) ? "not a plain file of one name (a link, a folder, a device or a hard link)"
                                              : "the file is another user's (uid " + std::to_string(before.st_uid) + ")";
        }
        if (refused) {
            w32::SetLastError(refused);
            return w32::INVALID_HANDLE_VALUE;
        }
        // A privileged writer's log is its own alone: another user who could
        // open it could hold its lock bytes and share records, and so stall
        // or silence the writer. A new one is made so before it has a name.
        if (!exists && disposition != w32::OPEN_EXISTING && disposition != w32::TRUNCATE_EXISTING) {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd >= 0) close(fd);
        }
    }
    std::u16string wide = w32::text::utf8ToUtf16(path);
    w32::HANDLE h = w32::CreateFileW(wide.c_str(), access,
                                     w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE | w32::FILE_SHARE_DELETE, nullptr,
                                     disposition, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == w32::INVALID_HANDLE_VALUE) return h;
    auto object = w32::files::object(h);
    struct stat st {}, now {};
    if (!object || fstat(object->fd(), &st) != 0 ||
        (privileged && (lstat(path.c_str(), &now) != 0 || !plainfile(now) || now.st_dev != st.st_dev ||
                        now.st_ino != st.st_ino || st.st_uid != geteuid()))) {
        if (refusal && object) *refusal = "the file was replaced while it was opened";
        w32::CloseHandle(h);
        w32::SetLastError(w32::ERROR_ACCESS_DENIED);
        return w32::INVALID_HANDLE_VALUE;
    }
    if (st.st_uid == geteuid()) {
        // A file of ours others may write (or, for a privileged writer, open
        // at all: made so by an older version) is closed to them.
        const mode_t keep = privileged ? 07700 : 07775;
        if (st.st_mode & ~keep & 0777) fchmod(object->fd(), st.st_mode & keep);
    }
    return h;
}

bool lockfilebyte(w32::HANDLE file, bool exclusive) {
    w32::OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    w32::DWORD flags = w32::LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? w32::LOCKFILE_EXCLUSIVE_LOCK : 0);
    w32::ULONGLONG start = w32::GetTickCount64();
    for (w32::DWORD pause = 0;;) {
        if (w32::LockFileEx(file, flags, 0, 1, 0, &at)) return true;
        if (w32::GetLastError() != w32::ERROR_LOCK_VIOLATION || w32::GetTickCount64() - start >= kLockTotalMs)
            return false;
        // Contention only meets a rotation or a header in progress.
        w32::Sleep(pause);
        if (pause < 4) ++pause;
    }
}

void unlockfilebyte(w32::HANDLE file) {
    w32::OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    w32::UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace ulvlog
