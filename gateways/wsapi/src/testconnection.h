// TestConnection of the web-service API gateway: asks the fax server at the
// given address for the service login's account (getAuthenticatedUserAccount).
#pragma once

#include <cstdint>

namespace bxwsapi {

// 1 when the server answered, its login refused or without a result too;
// 0 when it could not be reached, the TLS set-up failed or it answered with a
// fault. *loginAccepted (optional): 1 only when it accepted the service login.
std::int32_t testConnection(const char* serverUrl, std::int32_t* loginAccepted = nullptr);

}  // namespace bxwsapi
