/*
 * Keeps one log handle for the whole module; the two writers pass their printf arguments on to the
 * logging library and return at once while the handle is null.
 */
#include "gatewaylog.h"

#include <cstdarg>

#include "ulvlog/ulvlog.h"

namespace bxsmtpgw {
namespace {

ulv_log_c* g_log = nullptr;

}  // namespace

void startLog(const char16_t* source) {
    // While a log is open a second start is ignored, so the first source stays in force until
    // stopLog().
    if (g_log) return;
    if (!ulvlog_start_ex_w(&g_log, u"%source;%csvlogname;%locking;%csvlimit", source, source, 1, 5242880))
        g_log = nullptr;
}

void stopLog() {
    if (g_log) ulvlog_stop(g_log);
    g_log = nullptr;
}

void logError(const char* format, ...) {
    if (!g_log) return;
    va_list args;
    va_start(args, format);
    ulvlog_vlog(g_log, ULVLOG_ERROR, 1, nullptr, 0, format, args);
    va_end(args);
}

void logInfo(const char* format, ...) {
    if (!g_log) return;
    va_list args;
    va_start(args, format);
    ulvlog_vlog(g_log, ULVLOG_INFO, 3, nullptr, 0, format, args);
    va_end(args);
}

}  // namespace bxsmtpgw
