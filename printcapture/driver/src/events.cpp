#include "bxprint/events.h"

#include <cstdarg>
#include <cstdio>

#include "ulvlog/ulvlog.h"

namespace bxprint::events {

namespace {

ulv_log_c* g_log = nullptr;

void write(const char* prefix, int type, int level, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s%s\n", prefix, text);
    std::fflush(stderr);
    if (g_log) ulvlog_log(g_log, type, level, nullptr, 0, "%s", text);
}

}  // namespace

void start() {
    if (g_log) return;
    ulv_log_c* log = nullptr;
    if (ulvlog_start_ex(&log, "%ProductRegistry; %Source; %CSV Log Name; %Log Level; %CSV Limit; %Locking",
                        "HKEY_LOCAL_MACHINE\\Software\\ULV FAX & VOICE\\Brevonix", "bxp_drv", "bxp_drv.txt", 3,
                        6553600, 1))
        g_log = log;
}

void stop() {
    if (g_log) ulvlog_stop(g_log);
    g_log = nullptr;
}

#define BXP_EVENT(name, prefix, type, level)      \
    void name(const char* format, ...) {          \
        va_list args;                             \
        va_start(args, format);                   \
        write(prefix, type, level, format, args); \
        va_end(args);                             \
    }
BXP_EVENT(info, "DEBUG: ", ULVLOG_INFO, 3)
BXP_EVENT(warning, "WARNING: ", ULVLOG_WARNING, 2)
BXP_EVENT(error, "ERROR: ", ULVLOG_ERROR, 1)
#undef BXP_EVENT

}  // namespace bxprint::events
