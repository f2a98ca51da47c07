#include "bxprint/events.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "ulvlog/log_config.h"
#include "ulvlog/log_file.h"
#include "ulvlog/ulvlog.h"
#include "w32/folders.h"

namespace bxprint::events {

namespace {

ulv_log_c* g_log = nullptr;
constexpr const char16_t* kProductKey = u"Software\\ULV FAX & VOICE\\Brevonix";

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
    // The library's word on a refused log reaches cupsd's log at its
    // default level only with a mark of CUPS' form.
    ulvlog::setrefusalmark("WARNING: ");
    ulv_log_c* log = nullptr;
    if (w32::folders::isMachineOwner(geteuid())) {
        // The backend (root) has a log of its own in the machine's log
        // folder: cupsd gives the filter (lp) and the backend the same HOME,
        // where the filter's log is lp's file, which root does not write.
        // A log path goes without the product key: its "debug" is read here.
        const std::string path = ulv_log_config_c::machinelogfolder() + "/" + kMachineLogFileName;
        if (!ulvlog_start_ex(&log, "%Source; %CSV Log Path; %Log Level; %CSV Limit; %Locking", "bxp_drv", path.c_str(),
                             3, 6553600, 1))
            return;
        ulv_log_config_c settings;
        settings.setproductregistry(kProductKey, 3);
        ulvlog_setloglevel(log, settings.isdebug(u"bxp_drv") ? 3 : 1);
    } else if (!ulvlog_start_ex(&log, "%ProductRegistry; %Source; %CSV Log Name; %Log Level; %CSV Limit; %Locking",
                                "HKEY_LOCAL_MACHINE\\Software\\ULV FAX & VOICE\\Brevonix", "bxp_drv", "bxp_drv.txt", 3,
                                6553600, 1)) {
        return;
    }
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
