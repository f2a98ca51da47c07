// The gateway's log (cgwWSAPI.ulv_log.txt through the logging library
// ulv_log), kept by the log module every gateway plug-in shares:
// started when the module is loaded, stopped when it is unloaded. Errors go
// with event type error and level 1, progress with type information and
// level 3. No credential and no message text is ever passed here.
#pragma once

#include "cgw/gatewaylog.h"

namespace bxwsapi {

inline void startLog() { cgw::startLog(u"cgwWSAPI"); }
using cgw::logError;
using cgw::logInfo;
using cgw::stopLog;

}  // namespace bxwsapi
