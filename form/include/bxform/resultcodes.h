// The texts of gateway results: which string of the form's resource module
// tells the user what a result code of a logon or of a send means.
#pragma once

#include <cstdint>

#include "w32/types.h"

namespace bxform {

// Codes 1 to 16 have a text each; 4 is 4019 with an SMTP gateway, else
// 4008; any other code 4001.
w32::UINT logonErrorTextId(std::int32_t code, bool smtpGateway);
// As at logon, and the online and web-service results: 17 -> 2, 18 -> 1,
// 19 -> 113, 20 -> 141, 21 -> 142; 1000 (the gateway threw) and any other
// code 4001.
w32::UINT sendErrorTextId(std::int32_t code, bool smtpGateway);

}  // namespace bxform
