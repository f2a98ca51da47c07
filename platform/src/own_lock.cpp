// A lock file of the writer's own, made while the lock is held.
#include "own_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "w32/error.h"
#include "w32/folders.h"

namespace w32::detail {

OwnLock::OwnLock(std::string error, DWORD lastError)
    : state_(State::failed), error_(std::move(error)), lastError_(lastError) {}

OwnLock::OwnLock(int folderFd, const std::string& name, std::chrono::milliseconds wait, const std::string& folder)
    : dirFd_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)), name_(name) {
    const int dirFd = dirFd_;
    const std::string called = "the lock file " + name_ + " in " + folder;
    if (dirFd < 0) {
        const int err = errno;
        state_ = State::failed;
        lastError_ = ErrorFromErrno(err);
        error_ = called + " cannot be made (" + std::strerror(err) + ")";
        return;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    auto refuse = [&](const std::string& why) {
        state_ = State::refused;
        lastError_ = ERROR_ACCESS_DENIED;
        error_ = called + " " + why;
    };
    for (int tries = 0; tries < 1000; ++tries) {
        // Made new, or the one another writer made: never through a link,
        // never waiting on a FIFO's peer.
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool found = fd < 0 && errno == EEXIST;
        if (found) fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) continue;  // removed by the writer before: made anew
            if (err == ELOOP) {
                refuse("is a link, not a lock file of this user's");
                return;
            }
            // What is there and cannot be opened (another user's file of
            // 0600, a socket) is named as what it is, not as a fault of the
            // folder's.
            struct stat there {};
            if (found && ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid())) {
                refuse("belongs to another user or is not a file");
                return;
            }
            state_ = State::failed;
            lastError_ = ErrorFromErrno(err);
            // A folder the writer may not make the file in (read-only as
            // this writer sees it) gives no turn: a writer of the same user
            // that may make it takes its turn there all the same.
            error_ = called + (err == EACCES || err == EPERM || err == EROFS ? " cannot be made (" : " cannot be opened (") +
                     std::strerror(err) + ")";
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            refuse("belongs to another user or is not a file");
            return;
        }
        // A lock file has no other name: a link another user made to a file
        // of this user's open to all is not taken (nor its mode changed).
        if (st.st_nlink > 1) {
            ::close(fd);
            refuse("is another name of a file, not a lock file of this user's");
            return;
        }
        if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int err = errno;
                ::close(fd);
                state_ = State::failed;
                lastError_ = ErrorFromErrno(err);
                error_ = called + " cannot be locked (" + std::strerror(err) + ")";
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                ::close(fd);
                state_ = State::busy;
                lastError_ = ERROR_SHARING_VIOLATION;
                error_ = "another writer holds " + called + " (waited " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s)";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The writer before may have removed the file between this open and
        // the lock: then the lock is on a file no one else will find.
        struct stat now {};
        if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino) {
            fd_ = fd;
            state_ = State::held;
            return;
        }
        ::close(fd);
    }
    state_ = State::busy;
    lastError_ = ERROR_SHARING_VIOLATION;
    error_ = called + " keeps changing";
}

OwnLock::~OwnLock() {
    if (fd_ >= 0) {
        // Removed while still held, so that a writer that opened it
        // meanwhile sees on its check that it has to make a new one.
        ::unlinkat(dirFd_, name_.c_str(), 0);
        ::close(fd_);
    }
    if (dirFd_ >= 0) ::close(dirFd_);
}

std::unique_ptr<OwnLock> takeFileTurn(const std::string& prefix, const struct stat& file,
                                      std::chrono::milliseconds wait) {
    std::string why;
    const std::string place = folders::userLocks(&why);
    if (place.empty()) {
        const DWORD code = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
        return std::make_unique<OwnLock>("no turn among this user's writers can be taken: " + why, code);
    }
    const int dir = ::open(place.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        const int err = errno;
        return std::make_unique<OwnLock>("the lock folder " + place + " cannot be opened (" + std::strerror(err) + ")",
                                         ErrorFromErrno(err));
    }
    auto turn = std::make_unique<OwnLock>(
        dir, prefix + "." + std::to_string(file.st_dev) + "." + std::to_string(file.st_ino) + ".lock", wait, place);
    ::close(dir);
    return turn;
}

}  // namespace w32::detail
