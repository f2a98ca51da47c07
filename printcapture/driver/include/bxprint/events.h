// Events of the fax printer's filter and backend: one line each on stderr
// in CUPS' form ("DEBUG: ", "WARNING: ", "ERROR: " + text), which cupsd
// takes into its log and the job's state, and an entry in the suite's log
// (source "bxp_drv") once the logging library has started: the filter's
// (as lp) is bxp_drv.txt in its log folder, the backend's (as the machine's
// owner) kMachineLogFileName in the machine's log folder.
#pragma once

namespace bxprint::events {

inline constexpr const char* kMachineLogFileName = "ulvfax-bxp_drv.txt";

// Starts the suite's log; without it the events still reach stderr. The
// logging library's word on a refused log then comes as a warning too.
void start();
void stop();

void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bxprint::events
