// cgwSendMessageEx of the online gateway: one job of the gateway contract as
// one bxformEx request to the online fax service over TLS, the account's
// cover page asked of the account service where the job needs one, the
// answer turned into a result code and each returned job id recorded in the
// sent-jobs database.
#pragma once

#include <cstdint>
#include <string>

#include "cgw/clientgateway.h"

namespace onx {

// Results: CGW_OK, CGW_E_GENERIC (no account key), CGW_E_MEMORY,
// CGW_E_OPENATTACH, CGW_E_ONLINEFAILED, CGW_E_ONLINEREJECTED (the service's
// error -4502). `caFile`: the authorities the service's certificate must
// chain to.
std::int32_t sendJob(const SendMessageExRecord* job, const std::string& caFile);

}  // namespace onx
