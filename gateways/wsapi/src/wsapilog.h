// The gateway's log (cgwWSAPI.ulv_log.txt through the logging library
// ulv_log): started when the module is loaded, stopped when it is unloaded.
// Errors go with event type error and level 1, progress with type
// information and level 3; both do nothing while no log is open. No
// credential and no message text is ever passed here.
#pragma once

namespace bxwsapi {

void startLog();
void stopLog();
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bxwsapi
