// The gateway's log (cgwWSAPI.ulv_log.txt through the logging library
// ulv_log), kept by the gateway log module shared with the SMTP gateway:
// started when the module is loaded, stopped when it is unloaded. Errors go
// with event type error and level 1, progress with type information and
// level 3. No credential and no message text is ever passed here.
#pragma once

#include "gatewaylog.h"

namespace bxwsapi {

inline void startLog() { bxsmtpgw::startLog(u"cgwWSAPI"); }
using bxsmtpgw::logError;
using bxsmtpgw::logInfo;
using bxsmtpgw::stopLog;

}  // namespace bxwsapi
