// A lock file of the writer's own, made while the lock is held.
#include "own_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "w32/error.h"
#include "w32/folders.h"

namespace w32::detail {

OwnLock::OwnLock(int folderFd, const std::string& name, std::chrono::milliseconds wait)
    : dirFd_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)), name_(name) {
    const int dirFd = dirFd_;
    if (dirFd < 0) {
        const int err = errno;
        state_ = State::failed;
        lastError_ = ErrorFromErrno(err);
        error_ = "the lock file " + name_ + " cannot be made (" + std::strerror(err) + ")";
        return;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    auto refuse = [&](const std::string& why) {
        state_ = State::refused;
        lastError_ = ERROR_ACCESS_DENIED;
        error_ = "the lock file " + name_ + " " + why;
    };
    for (int tries = 0; tries < 1000; ++tries) {
        // Made new, or the one another writer made: never through a link,
        // never waiting on a FIFO's peer.
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) continue;  // removed by the writer before: made anew
            if (err == EACCES || err == EPERM || err == EROFS) {
                // Nothing can be made in the folder: the writer cannot have
                // rivals of its own there that made a lock file either.
                state_ = State::unlocked;
                return;
            }
            if (err == ELOOP) {
                refuse("is a link, not a lock file of this user's");
                return;
            }
            state_ = State::failed;
            lastError_ = ErrorFromErrno(err);
            error_ = "the lock file " + name_ + " cannot be opened (" + std::strerror(err) + ")";
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            refuse("belongs to another user (or is not a file) and is not used");
            return;
        }
        if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int err = errno;
                ::close(fd);
                state_ = State::failed;
                lastError_ = ErrorFromErrno(err);
                error_ = "the lock file " + name_ + " cannot be locked (" + std::strerror(err) + ")";
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                ::close(fd);
                state_ = State::busy;
                lastError_ = ERROR_SHARING_VIOLATION;
                error_ = "another writer holds the lock file " + name_;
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
    error_ = "the lock file " + name_ + " keeps changing";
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
    const std::string place = folders::userLocks();
    if (place.empty()) return nullptr;
    const int dir = ::open(place.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    auto turn = std::make_unique<OwnLock>(
        dir, prefix + "." + std::to_string(file.st_dev) + "." + std::to_string(file.st_ino) + ".lock", wait);
    ::close(dir);
    return turn;
}

}  // namespace w32::detail
