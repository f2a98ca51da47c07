// Object files: opening a name's file safely and knowing whether another
// handle, in any process, holds the name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "sync_objectfile.h"
#include "w32/error.h"

namespace w32::kernel {

namespace {

constexpr off_t kPresenceByte = 0;
constexpr off_t kGuardByte = 1;
// The guard is held for a few system calls; a holder that died frees it.
constexpr DWORD kGuardTimeoutMs = 10000;

struct flock byteLock(off_t byte, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fl;
}

// True when an open file description other than ours holds the presence lock.
bool othersPresent(int fd) {
    struct flock fl = byteLock(kPresenceByte, F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

// Only the creator's user may open an object's file: any process that can
// read it can also take byte locks on it and so hold a mutex or a guard.
constexpr unsigned kFileMode = 0600;

int openFile(const OpenRequest& r, bool* readOnly) {
    // O_NONBLOCK: a FIFO put in the name's place must not stall the open.
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < 8; ++attempt) {
        *readOnly = false;
        int fd = open(r.path.c_str(), O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES && r.allowReadOnly) {
            fd = open(r.path.c_str(), O_RDONLY | kFlags);
            *readOnly = fd >= 0;
        }
        if (fd < 0 && errno == ENOENT) {
            if (!r.create) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return -1;
            }
            // Create only what is missing: an existing file is never taken
            // over by O_CREAT (the machine folder is shared by all users).
            fd = open(r.path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, kFileMode);
            if (fd < 0 && errno == EEXIST) continue;
        }
        if (fd < 0) {
            SetLastError(errno == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
            return -1;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            SetLastError(ERROR_INVALID_HANDLE);  // the name is taken by something else
            return -1;
        }
        // Another user's file (in the machine folder, open to all, anyone
        // may make a name's file first) is refused: using it would let that
        // user hold our mutexes and guards, or feed our mappings.
        if (st.st_uid != geteuid()) {
            close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return -1;
        }
        // Files of our own that others may open (made so by hand or by an
        // older version) are closed to them.
        if ((st.st_mode & 0077) != 0 && fchmod(fd, kFileMode) != 0) {
            SetLastErrorFromErrno();
            close(fd);
            return -1;
        }
        return fd;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
}

}  // namespace

ObjectFile::~ObjectFile() {
    if (fd_ >= 0) close(fd_);
}

bool tryLockByte(int fd, off_t byte, short type) {
    struct flock fl = byteLock(byte, type);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void unlockByte(int fd, off_t byte) {
    struct flock fl = byteLock(byte, F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &fl);
}

std::shared_ptr<ObjectFile> openObjectFile(const OpenRequest& r, bool* existed) {
    bool readOnly = false;
    int fd = openFile(r, &readOnly);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<ObjectFile>(fd, readOnly);

    if (readOnly) {
        // A file of ours made read-only: never reset it.
        bool others = othersPresent(fd);
        if (!others && !r.create) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (!tryLockByte(fd, kPresenceByte, F_RDLCK)) {
            SetLastErrorFromErrno();
            return nullptr;
        }
        *existed = true;
        return file;
    }

    Deadline guardWait(kGuardTimeoutMs);
    while (!tryLockByte(fd, kGuardByte, F_WRLCK)) {
        int err = errno;
        if (err != EAGAIN && err != EACCES) {
            SetLastErrorFromErrno(err);
            return nullptr;
        }
        if (!guardWait.pause()) {
            SetLastError(ERROR_TIMEOUT);
            return nullptr;
        }
    }
    bool others = othersPresent(fd);
    bool ok = true;
    if (!others && !r.create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        ok = false;
    } else if (!others && r.reset && !r.reset(fd)) {
        ok = false;
    } else if (!tryLockByte(fd, kPresenceByte, F_RDLCK)) {
        SetLastErrorFromErrno();
        ok = false;
    }
    unlockByte(fd, kGuardByte);
    if (!ok) return nullptr;
    *existed = others;
    return file;
}

Deadline::Deadline(DWORD ms)
    : infinite_(ms == INFINITE), end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}

bool Deadline::expired() const { return !infinite_ && std::chrono::steady_clock::now() >= end_; }

std::chrono::milliseconds Deadline::slice(std::chrono::milliseconds cap) const {
    if (infinite_) return cap;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    if (left < std::chrono::milliseconds(0)) return std::chrono::milliseconds(0);
    return left < cap ? left : cap;
}

bool Deadline::pause() {
    if (expired()) return false;
    std::this_thread::sleep_for(slice(step_));
    if (step_ < std::chrono::milliseconds(10)) step_ = std::min(step_ * 2, std::chrono::milliseconds(10));
    return true;
}

}  // namespace w32::kernel
