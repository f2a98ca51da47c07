/*
 * Turns SIGTERM and SIGINT into the terminated() signal: the handler writes a byte to a pipe, and
 * a notifier on its read end emits from the event loop, where ordinary code may run.
 */
#include "termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace bxfaxapi {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};

void onSignal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: the byte may be dropped.
    if (::write(g_pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

TerminationWatch::TerminationWatch() = default;

TerminationWatch::~TerminationWatch() {
    if (!installed_) return;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    // The default actions return before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (int s : kSignals) sigaction(s, &plain, nullptr);
    notifier_.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TerminationWatch::install() {
    if (installed_) return true;
    // Non-blocking, so that a full pipe cannot stall the handler and the draining loop ends once
    // the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    installed_ = true;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char drain[64];
        while (::read(g_pipe[0], drain, sizeof drain) > 0) {
        }
        Q_EMIT terminated();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) sigaction(s, &action, nullptr);
    return true;
}

}  // namespace bxfaxapi
