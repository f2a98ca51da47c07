// The one SOAP context of a web-service gateway plug-in: created when the
// plug-in is loaded, prepared for each request by the TLS set-up and freed
// of the exchange's data afterwards. The context has no lock: the hosts call
// a gateway's requests one at a time. Each schema's calls set their own
// namespace table and conventions on the context.
#pragma once

#include "ulvsoap/runtime.h"

namespace wsgw {

// Creates and frees the context (load and unload of the plug-in).
void createContext();
void destroyContext();
// The context, null outside the plug-in's lifetime.
struct soap* context();

// Prepares the context for one HTTPS request (creating it first when the
// plug-in's load did not): re-initialised with HTTP keep-alive and narrow
// text as UTF-8, MSG_NOSIGNAL on the runtime's own sends (TLS writes are
// not covered: the plug-ins' entry points, which make every exchange, hold
// SIGPIPE with a w32::PipeSignalHold), the bounds of every exchange
// (ulvsoap/limits.h: answers up to 16 MB, connect 30 s, the request sent
// within 600 s, the whole answer within 60 s), and TLS that requires the server's
// certificate to chain to an authority in `caFile` and to match the host
// name. False when the TLS context cannot be made; the error entry
// "SoapConnectionInit soap_ssl_client_context failed, error: '...'" is logged.
bool setUpTls(const char* caFile);

// Ends the exchange: frees what the runtime read or allocated, closes the
// connection and releases the TLS state. Called after every attempt once
// the TLS set-up was tried, a failed set-up included.
void endExchange();

// The runtime's error for a server certificate that did not verify.
inline constexpr int kTlsFailure = SOAP_SSL_ERROR;

}  // namespace wsgw
