/*
 * Tells whether a path leads to the process's standard output, and writes text to standard error
 * while limiting the waits for room to one second in total.
 */
#include "w32/stdstreams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "descriptor_names.h"
#include "w32/pipesignal.h"

namespace w32::stdstreams {

bool isStandardOutput(const std::string& name) {
    if (name.empty()) return false;
    if (detail::descriptorOf(name) == STDOUT_FILENO) return true;
    struct stat out {}, named {};
    if (::fstat(STDOUT_FILENO, &out) != 0) return false;
    // Beyond the descriptor names, only a regular file, FIFO or socket is compared by device and
    // inode; a terminal or /dev/null on standard output gives false here.
    if (!S_ISREG(out.st_mode) && !S_ISFIFO(out.st_mode) && !S_ISSOCK(out.st_mode)) return false;
    return ::stat(name.c_str(), &named) == 0 && named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

bool writeError(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    w32::PipeSignalHold hold;
    std::size_t done = 0;
    while (done < text.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        // Clamped to 0 because a negative timeout would make poll wait without end.
        const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) continue;
        // A result of 0 means the time ran out. False can also follow a partial write: the first
        // done bytes are already out.
        if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL))) return false;
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace w32::stdstreams
