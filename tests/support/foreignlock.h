// Another user at work on a shared file: a child process running as uid
// 65534 (nobody) opens a file, or makes it first, and holds open-file-
// description locks on bytes of it until the holder ends. Tests use it to
// show that a file another user may open, or made, does not stall or
// silence the code under test. Needs root (setresuid); the file's folders
// must let nobody in.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "otheruser.h"

namespace ulvtest {

class ForeignLock {
public:
    static constexpr uid_t kUid = kOtherUid;

    struct Request {
        std::string path;
        bool create = false;      // make the file (O_EXCL, mode 0666) when missing
        bool write = false;       // open read-write and take write locks; else read and read locks
        std::vector<off_t> bytes; // each locked alone (length 1)
        off_t length = 1;         // or a range from each byte
    };

    explicit ForeignLock(const Request& request);
    ~ForeignLock();  // ends the child, which drops its locks
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // Whether the child opened the file and holds every lock; else why not
    // (the errno of the failed step, "open" or "lock").
    bool holds() const { return holds_; }
    int error() const { return error_; }
    const std::string& failedStep() const { return step_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;  // closing it ends the child
    bool holds_ = false;
    int error_ = 0;
    std::string step_;
};

}  // namespace ulvtest
