// A call that writes to a peer which hangs up, made in a forked child whose
// SIGPIPE is at its default and unblocked (what a host that does nothing
// about the signal has), so that a signal ends only the child. For test
// programs that have started no thread of their own: the child runs
// `body` and exits with what it returns. The wait is bounded.
#pragma once

#include <functional>
#include <string>

namespace ulvtest {

struct PipeChildEnd {
    bool exited = false;  // false: ended by a signal, or killed after the time
    int code = -1;        // its exit status when it exited
    std::string how;      // for a failed test's message
};

PipeChildEnd runWithDefaultPipeSignal(const std::function<int()>& body, unsigned timeoutSeconds = 120);

}  // namespace ulvtest
