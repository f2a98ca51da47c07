/*
 * Forks a child that becomes another user, opens the file, takes the locks and then sleeps on a
 * pipe. Two pipes join the processes: one carries a single answer (a step letter and an errno) to
 * the constructor, the other stays open in the owner for as long as the locks are to be held.
 * Closing that second pipe is the signal to end, so the locks also go when the owner dies.
 */
#include "foreignlock.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ulvtest {

namespace {

// Only system calls between fork and _exit: the test may run threads.
[[noreturn]] void runHolder(const ForeignLock::Request& r, int report, int release) {
    char answer[1 + sizeof(int)] = {'o'};
    int err = 0;
    auto finish = [&](char step) {
        answer[0] = step;
        std::memcpy(answer + 1, &err, sizeof err);
        (void)!write(report, answer, sizeof answer);
    };
    // The groups and the gid go first, since after setresuid the process no longer has the right
    // to change them.
    if (setgroups(0, nullptr) != 0 || setresgid(ForeignLock::kUid, ForeignLock::kUid, ForeignLock::kUid) != 0 ||
        setresuid(ForeignLock::kUid, ForeignLock::kUid, ForeignLock::kUid) != 0) {
        err = errno;
        finish('u');
        _exit(1);
    }
    const int access = r.write ? O_RDWR : O_RDONLY;
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO.
    int fd = open(r.path.c_str(), access | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT && r.create) {
        fd = open(r.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // The umask may have cut the mode given to open, so it is set again on the descriptor.
        if (fd >= 0) fchmod(fd, 0666);
    }
    if (fd < 0) {
        err = errno;
        finish('o');
        _exit(1);
    }
    for (off_t byte : r.bytes) {
        // The empty braces zero l_pid as well, which the open-file-description lock commands
        // require.
        struct flock fl {};
        fl.l_type = r.write ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = byte;
        fl.l_len = r.length;
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            err = errno;
            finish('l');
            _exit(1);
        }
    }
    finish('y');
    // Nothing is ever written to this pipe: the read returns 0 once the last write end is closed.
    char c;
    while (read(release, &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

ForeignLock::ForeignLock(const Request& request) {
    int report[2], release[2];
    if (pipe2(report, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Only its own pipe ends: an earlier holder's release end kept here
        // would keep that holder alive after its owner let go.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != report[1] && fd != release[0]) close(fd);
        runHolder(request, report[1], release[0]);
    }
    // With the parent's copy of the write end closed, a child that dies without an answer ends the
    // poll at once instead of using up its 10 seconds.
    close(report[1]);
    close(release[0]);
    release_ = release[1];
    char answer[1 + sizeof(int)] = {};
    struct pollfd p {report[0], POLLIN, 0};
    // Stays "start", with error 0, when the fork failed or no whole answer came.
    step_ = "start";
    if (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(report[0], answer, sizeof answer) == sizeof answer) {
        std::memcpy(&error_, answer + 1, sizeof error_);
        holds_ = answer[0] == 'y';
        step_ = answer[0] == 'y' ? "" : answer[0] == 'o' ? "open" : answer[0] == 'l' ? "lock" : "user";
    }
    close(report[0]);
}

ForeignLock::~ForeignLock() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) {
        // It ends as soon as the pipe closes; a child stuck elsewhere is killed.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(5000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace ulvtest
