// The set-up's log ("printer_install", through the logging library) and
// its message boxes "ULV Printer Installation": Qt when a display is
// there, else a line on stderr.
#pragma once

namespace bxprnsetup {

// The log's file in the machine's log folder (/var/log, $ULV_ROOT/var/log),
// where it goes for root; other users' goes to their own log folder.
inline constexpr const char* kLogFileName = "ulvfax-printer_install.ulv_log.txt";

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum class Box { Information, Warning };
void showBox(const char* text, Box kind);

// Whether an error was reported since the last clearReported().
bool reported();
void clearReported();
void markReported();

// What RegFlushKey answered after `who` wrote the machine setting `setting`:
// a setting other users do not see yet (the copy of the machine settings
// they read could not be written, as on a full disk) is logged, and
// remembered until the next clearReported().
void checkShared(const char* who, const char* setting, long flushed);
// Whether a machine setting did not reach other users since the last
// clearReported().
bool unshared();

}  // namespace bxprnsetup
