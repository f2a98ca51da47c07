// Waits for the state a test checks, bounded generously: a helper's start or
// a child's answer on a busy machine can take long, and a wait that is met
// returns at once, so the bound only decides how long a real fault takes to
// show. A wait on a writer also ends as soon as that writer has ended.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "sandbox.h"

namespace ulvtest {

// How long a helper (a peer, an X server, a child of the test) may take to
// start and say so.
inline constexpr std::chrono::seconds kStartWait{180};
// The same in milliseconds, for calls that take an int (poll, QTest::qWaitFor).
inline constexpr int kStartWaitMs = static_cast<int>(std::chrono::milliseconds(kStartWait).count());

// Polls `condition` every 10 ms until it holds (true) or `bound` has passed.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound = kStartWait) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True while `pid` (a child of this process, or any process when it is not
// one) has not ended; a child that has ended is left unreaped.
inline bool running(pid_t pid) {
    if (pid <= 0) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == 0;
    return ::kill(pid, 0) == 0;
}

// The first whole line of `path` (without its newline) once the file holds
// one; nullopt after `bound`, or once `writer` (when given) has ended without
// writing it.
inline std::optional<std::string> waitForLine(const std::string& path, pid_t writer = -1,
                                              std::chrono::milliseconds bound = kStartWait) {
    std::optional<std::string> line;
    auto read = [&] {
        const std::string text = readFile(path);
        const auto nl = text.find('\n');
        if (nl != std::string::npos) line = text.substr(0, nl);
        return line.has_value();
    };
    waitUntil([&] { return read() || (writer > 0 && !running(writer) && !read()); }, bound);
    return line;
}

}  // namespace ulvtest
