// The gateway's log (bxsmtpgw.ulv_log.txt), see cgw/gatewaylog.h.
#pragma once

#include "cgw/gatewaylog.h"

namespace bxsmtpgw {

inline void startLog() { cgw::startLog(u"bxsmtpgw"); }
using cgw::logError;
using cgw::logInfo;
using cgw::stopLog;

}  // namespace bxsmtpgw
