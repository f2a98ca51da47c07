// The capability table that the suite's gateway plug-ins share: logon (0),
// logoff (2), job records (4), the extra record (6), body files (7) and
// capability 9 answer 1; the address book (5) answers what the bound
// contact-source module says; every other index, negative ones included, 0.
#pragma once

#include <cstdint>

namespace cgw {

std::int32_t gatewayCapability(std::int32_t index);

}  // namespace cgw
