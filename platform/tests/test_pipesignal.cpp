// The hold of SIGPIPE around a write to a peer: a write to a pipe whose
// reader left fails with EPIPE and the process, whose SIGPIPE is at its
// default, goes on; a SIGPIPE that was pending before the hold is left to
// its owner; holds nest. Each case runs in a forked child, so that a signal
// ends only it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "pipechild.h"
#include "w32/pipesignal.h"

namespace {

// A write to a pipe whose reading end is closed: 0 when it failed with EPIPE.
int writeToALeftPipe() {
    int fds[2];
    if (::pipe(fds) != 0) return 10;
    ::close(fds[0]);
    const ssize_t n = ::write(fds[1], "x", 1);
    const int err = errno;
    ::close(fds[1]);
    return n < 0 && err == EPIPE ? 0 : 11;
}

bool pipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool pipeBlocked() {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGPIPE) == 1;
}

}  // namespace

TEST(PipeSignalHold, AWriteToAPeerThatLeftFailsAndTheProcessGoesOn) {
    const struct {
        const char* name;
        int (*body)();
    } cases[] = {
        {"one hold",
         [] {
             {
                 w32::PipeSignalHold hold;
                 if (int rc = writeToALeftPipe()) return rc;
             }
             return pipePending() || pipeBlocked() ? 20 : 0;
         }},
        {"nested holds",
         [] {
             {
                 w32::PipeSignalHold outer;
                 {
                     w32::PipeSignalHold inner;
                     if (int rc = writeToALeftPipe()) return rc;
                 }
                 if (!pipeBlocked()) return 21;  // the outer hold still holds
                 if (int rc = writeToALeftPipe()) return rc;
             }
             return pipePending() || pipeBlocked() ? 22 : 0;
         }},
        // The caller blocked SIGPIPE and one is pending: not the hold's to take.
        {"a signal pending before the hold",
         [] {
             sigset_t pipe;
             sigemptyset(&pipe);
             sigaddset(&pipe, SIGPIPE);
             pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
             ::raise(SIGPIPE);
             {
                 w32::PipeSignalHold hold;
                 if (int rc = writeToALeftPipe()) return rc;
             }
             if (!pipePending() || !pipeBlocked()) return 23;
             ::signal(SIGPIPE, SIG_IGN);  // let it go without ending the child
             pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
             return 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal(c.body, 30);
        ASSERT_TRUE(end.exited) << end.how;
        EXPECT_EQ(end.code, 0);
    }
}
