// cgwSendMessageEx of the web-service API gateway: one fax job through the
// fax server's bxform operation, or an SMS job (CGW_F_SMS) through SendSMS.
#pragma once

#include "cgw/clientgateway.h"

namespace bxwsapi {

std::int32_t sendJob(const SendMessageExRecord* job);

}  // namespace bxwsapi
