// Writes to a peer that went away (a socket whose other end closed, a pipe
// or FIFO whose reader left) fail with EPIPE instead of ending the process.
// A library cannot rely on its host ignoring SIGPIPE, and TLS libraries
// write with write() or send() without MSG_NOSIGNAL, so every call that
// writes to a peer is made under a PipeSignalHold: SIGPIPE is blocked for
// the calling thread while the object lives, and one raised meanwhile is
// taken before the signal is let through again. A SIGPIPE that was already
// pending when the hold began is not ours and is left pending. Holds nest.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace w32 {

class PipeSignalHold {
public:
    PipeSignalHold() {
        sigset_t pipe = pipeSet();
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~PipeSignalHold() {
        if (!wasPending_) {
            const sigset_t pipe = pipeSet();
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

private:
    static sigset_t pipeSet() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGPIPE);
        return s;
    }
    sigset_t old_{};
    bool wasPending_ = false;
};

}  // namespace w32
