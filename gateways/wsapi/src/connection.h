// The gateway's one SOAP context, shared by every request of the process
// (hosts call the gateway one call at a time): created when the module is
// loaded, prepared for TLS before each request, cleaned after it.
#pragma once

#include "ulvsoap/runtime.h"

namespace bxwsapi {

void createContext();
void destroyContext();
struct soap* context();

// Prepares the context for one request: fresh state with keep-alive, the
// schema's conventions, bounded waits, and client TLS requiring a server
// certificate that chains to "cacerts.pem" beside this module and matches
// the host. False (logged) when the TLS context cannot be made.
bool tlsSetup();

// Ends the exchange: frees what was read, closes the connection, drops the
// TLS state. Run after every attempt once tlsSetup was tried.
void exchangeCleanup();

// The runtime's error number 30: the server's certificate did not verify.
inline constexpr int kTlsFailure = SOAP_SSL_ERROR;

}  // namespace bxwsapi
