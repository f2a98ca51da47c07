/*
 * Writes formatted messages to a ulvlog log, or to a sink while one is set. One mutex guards the
 * log handle, the open flag and the sink. The log is opened on request or by the first message
 * that needs it, so a message after closeLog() opens it again.
 */
#include "mapibook/log.h"

#include <cstdarg>
#include <mutex>

#include "ulvlog/ulvlog.h"
#include "w32/format.h"

namespace mapibook {
namespace {

std::mutex g_lock;
ulv_log_c* g_log = nullptr;
bool g_open = false;
std::function<void(const std::string&)> g_sink;

// The caller must hold g_lock.
void openLocked() {
    if (g_open) return;
    g_open = ulvlog_start_ex_w(&g_log, u"%source;%csvlogname;%locking;%csvlimit", u"addrbk", u"addrbk", 1, 5242880) != 0;
    if (!g_open) g_log = nullptr;
}

}  // namespace

void openLog() {
    std::lock_guard<std::mutex> hold(g_lock);
    openLocked();
}

void closeLog() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_open && g_log) ulvlog_stop(g_log);
    g_log = nullptr;
    g_open = false;
}

void logText(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = w32::_vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    // One byte was kept back above, so a result of 1023 and a negative one both put the terminator
    // in the last byte.
    buffer[n < 0 ? sizeof buffer - 1 : n] = '\0';

    std::lock_guard<std::mutex> hold(g_lock);
    if (g_sink) {
        // The sink runs with the lock held: if it called logText() or setLogSink(), it would lock
        // the same mutex again and hang.
        g_sink(buffer);
        return;
    }
    openLocked();
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    if (g_log) ulvlog_log(g_log, ULVLOG_INFO, 3, nullptr, 0, "%s", buffer);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_sink = std::move(sink);
}

}  // namespace mapibook
