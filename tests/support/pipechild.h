// What the tests of peers that hang up share. A call that writes to such a
// peer is made in a forked child whose SIGPIPE is at its default and
// unblocked (what a host that does nothing about the signal has), so that a
// signal ends only the child: for test programs that have started no thread
// of their own, the child runs `body` and exits with what it returns (the
// wait is bounded). The scripted peer itself listens on loopback and holds
// SIGPIPE on its own thread only.
#pragma once

#include <functional>
#include <string>

namespace ulvtest {

struct PipeChildEnd {
    bool exited = false;  // false: ended by a signal, or killed after the time
    int code = -1;        // its exit status when it exited
    std::string how;      // for a failed test's message
};

// Gives SIGPIPE its default action again, unblocked on the calling thread.
// The loopback SOAP servers ignore the signal for the whole test program and
// a child started from there inherits that; a test of a plug-in that must
// survive on its own undoes it first.
void defaultPipeSignal();

PipeChildEnd runWithDefaultPipeSignal(const std::function<int()>& body, unsigned timeoutSeconds = 120);

// A listening TCP socket on 127.0.0.1 at a free port (close-on-exec), its
// port in `port`; throws std::runtime_error when there is none.
int listenOnLoopback(int& port, int backlog = 16);

// Blocks SIGPIPE for the calling thread only: a peer's thread whose writes
// meet a client that left.
void holdPipeSignalOnThisThread();

}  // namespace ulvtest
