// cgwSendMessageEx of the SMTP gateway: one job record into one mail (body
// text, XML job file unless the client is online, attachments), saved to a
// private temporary file and handed to the SMTP server. Result codes of the
// gateway contract; no temporary file outlives the call.
#pragma once

#include "cgw/clientgateway.h"

namespace bxsmtpgw {

std::int32_t sendJob(const SendMessageExRecord* job);

}  // namespace bxsmtpgw
