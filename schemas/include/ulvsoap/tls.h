// TLS for the suite's SOAP clients: the server must present a certificate
// that chains to a certificate authority of a CA file and matches the host
// name of the endpoint. A wrong CA or host fails the call with SOAP_SSL_ERROR
// (30).
#pragma once

#include <string>

#include "ulvsoap/runtime.h"

namespace ulvsoap {

// The runtime's TLS set-up, once per process (later calls do nothing). The
// clients below call it themselves.
void initTls();

// Sets up the context's client TLS: server authentication against `caFile`
// (PEM), no client certificate, no key password, no CA folder, no random
// seed file. SOAP_OK or the runtime's error code (the fault text stays in the
// context for the caller's log).
int useServerAuthentication(struct soap* soap, const std::string& caFile);

// "cacerts.pem" in the folder of the program or plug-in that contains
// `addressInModule` (pass the address of one of the module's own functions);
// empty when the module cannot be found.
std::string caFileBesideModule(const void* addressInModule);

}  // namespace ulvsoap
