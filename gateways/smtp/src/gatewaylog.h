// The gateway's log (bxsmtpgw.ulv_log.txt through the logging library
// ulv_log): started when the module is loaded, stopped when it is unloaded.
// Errors go with event type 0 and level 1, progress with type 2 and level 3;
// both do nothing while no log is open. Nothing secret is ever passed here.
#pragma once

namespace bxsmtpgw {

void startLog();
void stopLog();
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bxsmtpgw
