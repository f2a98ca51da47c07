// An exclusive lock that no other user can take or hold against the writer:
// a lock file of the writer's own (mode 0600, so no other user may open it),
// made in a folder for as long as the lock is held and removed after. A
// folder's own flock would not do: anyone who may open the folder can hold
// it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "w32/types.h"

namespace w32::detail {

class OwnLock {
public:
    enum class State {
        held,      // the lock is the caller's
        refused,   // the name holds something that is not the writer's lock file
        busy,      // another writer of the same user held it for the whole wait
        failed,    // another fault, the lock file not made included (error() says which)
    };

    // Takes the lock file `name` in the folder dirFd (a descriptor of the
    // folder, O_PATH will do), waiting at most `wait` for another writer.
    // A folder where the lock file may not be made (read-only, not the
    // writer's to write) fails it: the writer has no turn there. `folder`
    // names the folder in error(). The lock keeps a descriptor of the folder
    // of its own: the caller's may be closed at any time.
    OwnLock(int dirFd, const std::string& name, std::chrono::milliseconds wait, const std::string& folder);
    // A lock that could not be taken at all, for the reason given.
    OwnLock(std::string error, DWORD lastError);
    ~OwnLock();
    OwnLock(const OwnLock&) = delete;
    OwnLock& operator=(const OwnLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::held; }
    // Why the lock is not held ("the lock file NAME in FOLDER belongs to
    // another user ..."); empty when held.
    const std::string& error() const { return error_; }
    // The Windows error for that (ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION).
    DWORD lastError() const { return lastError_; }

private:
    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_;
    State state_ = State::failed;
    std::string error_;
    DWORD lastError_ = 0;
};

// A turn among the user's writers of one file, by its device and inode: the
// lock file PREFIX.DEV.INO.lock in the user's lock folder (folders::
// userLocks), one place whatever the writer's environment. Never null: not
// held, with error() naming the folder and why, when that folder cannot be
// had.
std::unique_ptr<OwnLock> takeFileTurn(const std::string& prefix, const struct stat& file,
                                      std::chrono::milliseconds wait);

}  // namespace w32::detail
