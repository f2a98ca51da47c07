// A gateway plug-in's log through the logging library ulv_log: started when
// the module is loaded, stopped when it is unloaded, source and file named
// after the gateway (locking 1, size limit 5,242,880 bytes). Errors go with
// event type 0 and level 1, progress with type 2 and level 3; both do
// nothing while no log is open. Nothing secret is ever passed here.
#pragma once

namespace cgw {

void startLog(const char16_t* name);
void stopLog();
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cgw
