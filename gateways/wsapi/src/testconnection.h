// TestConnection of the web-service API gateway: asks the fax server at the
// given address for the service login's account (getAuthenticatedUserAccount).
#pragma once

#include <cstdint>

namespace bxwsapi {

// 1 when the server answered and accepted the service login, else 0 (an
// unreachable server, a fault, a refused login, an answer without result).
std::int32_t testConnection(const char* serverUrl);

}  // namespace bxwsapi
