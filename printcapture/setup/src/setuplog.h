// The set-up's log ("printer_install", through the logging library) and
// its message boxes "ULV Printer Installation": Qt when a display is
// there, else a line on stderr.
#pragma once

namespace bxprnsetup {

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum class Box { Information, Warning };
void showBox(const char* text, Box kind);

// Whether an error was reported since the last clearReported().
bool reported();
void clearReported();
void markReported();

}  // namespace bxprnsetup
