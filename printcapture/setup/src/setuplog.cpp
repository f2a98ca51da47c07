/*
 * Writes the set-up's log, shows its message boxes and keeps the two marks from which runEntry
 * forms its exit code. The three log functions differ in type and level and meet in write(), which
 * starts the log on first use through logger(). Logging an error does not set the reported mark;
 * that takes markReported().
 */
#include "setuplog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QMessageBox>

#include "ulvlog/log_config.h"
#include "ulvlog/ulvlog.h"
#include "w32/error.h"
#include "w32/folders.h"

namespace bxprnsetup {

namespace {

ulv_log_c* g_log = nullptr;
// Set at the first attempt, whether it works or not: a log that cannot be started is not tried
// again, and the complaint on stderr comes once.
bool g_started = false;
bool g_reported = false;
bool g_unshared = false;  // a machine setting other users do not see yet

// The machine's owner (root, who installs the printer) logs into the
// machine's log folder; anyone else into the user's own log folder. Never
// into the program folder: that belongs to the package.
bool start(ulv_log_c** log) {
    if (w32::folders::isMachineOwner(geteuid())) {
        const std::string path = ulv_log_config_c::machinelogfolder() + "/" + kLogFileName;
        // The values must follow the names in the format string in order and type. Root's log is
        // given by full path, the other one by name.
        return ulvlog_start_ex(log, "%Source; %CSV Log Path; %Log Level; %CSV Limit; %Locking", "printer_install",
                               path.c_str(), 3, 6553600, 1) != 0;
    }
    return ulvlog_start_ex(log, "%Source; %CSV Log Name; %Log Level; %CSV Limit; %Locking", "printer_install",
                           "printer_install", 3, 6553600, 1) != 0;
}

ulv_log_c* logger() {
    if (!g_started) {
        g_started = true;
        ulv_log_c* log = nullptr;
        if (start(&log))
            g_log = log;
        else
            std::fprintf(stderr, "bxprnsetup: failed to init debug logging\n");
    }
    return g_log;
}

// Text beyond 2047 characters is cut. It goes on as an argument of "%s", because messages hold
// tokens such as "%local%" that must not be read as formats. The trace on stderr works even when
// the log could not be started.
void write(int type, int level, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    if (ulv_log_c* log = logger()) ulvlog_log(log, type, level, nullptr, 0, "%s", text);
    if (std::getenv("BXPRNSETUP_TRACE")) std::fprintf(stderr, "%s\n", text);
}

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

void logInfo(const char* format, ...) {
    va_list a;
    va_start(a, format);
    write(ULVLOG_INFO, 3, format, a);
    va_end(a);
}
void logWarning(const char* format, ...) {
    va_list a;
    va_start(a, format);
    write(ULVLOG_WARNING, 2, format, a);
    va_end(a);
}
void logError(const char* format, ...) {
    va_list a;
    va_start(a, format);
    write(ULVLOG_ERROR, 1, format, a);
    va_end(a);
}

// With a display this waits until the user closes the box.
void showBox(const char* text, Box kind) {
    static const char* kTitle = "ULV Printer Installation";
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s: %s\n", kTitle, text);
        return;
    }
    // QApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "bxprnsetup";
    static char* argv[] = {name, nullptr};
    QApplication* own = nullptr;
    // An application the host program already has is used and left alone; only one made here is
    // deleted at the end.
    if (!QApplication::instance()) own = new QApplication(argc, argv);
    if (kind == Box::Warning) QMessageBox::warning(nullptr, kTitle, QString::fromUtf8(text));
    else QMessageBox::information(nullptr, kTitle, QString::fromUtf8(text));
    delete own;
}

bool reported() { return g_reported; }
// Both marks go together, so a run starts with neither.
void clearReported() {
    g_reported = false;
    g_unshared = false;
}
void markReported() { g_reported = true; }

// A flush that failed does not undo the setting, so callers go on as if it had worked; the mark
// alone carries the news to the exit code. Zero leaves an earlier mark standing.
void checkShared(const char* who, const char* setting, long flushed) {
    if (flushed == 0) return;
    if (flushed == static_cast<long>(w32::ERROR_REGISTRY_IO_FAILED))
        logError("%s: the machine setting %s was stored, but other users do not see it yet: the copy of the machine "
                 "settings they read could not be written (is its disk full?)",
                 who, setting);
    else logError("%s: the machine setting %s could not be flushed [%ld]", who, setting, flushed);
    g_unshared = true;
}
bool unshared() { return g_unshared; }

}  // namespace bxprnsetup
