// Events of the fax printer's filter and backend: one line each on stderr
// in CUPS' form ("DEBUG: ", "WARNING: ", "ERROR: " + text), which cupsd
// takes into its log and the job's state, and an entry in the suite's log
// (source "bxp_drv") once the logging library has started.
#pragma once

namespace bxprint::events {

// Starts the suite's log; without it the events still reach stderr.
void start();
void stop();

void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bxprint::events
