// The module's log "addrbk" (addrbk.ulv_log.txt in the logging library's log
// folder), written through the logging library ulv_log at information level
// 3. Every text is formatted here first, cut to 1,023 characters, and then
// handed over as the argument of a plain "%s", so that no contact text ever
// acts as a format.
#pragma once

#include <functional>
#include <string>

namespace mapibook {

void openLog();   // on load; a write finds the log closed and opens it first
void closeLog();  // on unload
void logText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every text instead of the log while set (tests); an empty
// function restores the log.
void setLogSink(std::function<void(const std::string&)> sink);

}  // namespace mapibook
