// Holding SIGPIPE around a write to a FIFO, pipe or socket whose reader may
// have gone away: the write fails with EPIPE instead of ending the process.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace w32::detail {

// SIGPIPE is held for this thread while it lives, and one that was raised
// meanwhile is taken before it is let through.
class PipeSignalHold {
public:
    PipeSignalHold() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~PipeSignalHold() {
        if (!wasPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_{};
    bool wasPending_ = false;
};

}  // namespace w32::detail
