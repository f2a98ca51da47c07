// The gateway's log (bxsmtpgw.ulv_log.txt through the logging library
// ulv_log): started when the module is loaded, stopped when it is unloaded.
// Errors go with event type 0 and level 1, progress with type 2 and level 3;
// both do nothing while no log is open. Nothing secret is ever passed here.
#pragma once

namespace bxsmtpgw {

// source: the log's source and file name ("bxsmtpgw" for this gateway; the
// web-service API gateway starts its own log "cgwWSAPI" through the same
// module).
void startLog(const char16_t* source = u"bxsmtpgw");
void stopLog();
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bxsmtpgw
