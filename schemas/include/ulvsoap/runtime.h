// The SOAP runtime (Debian's gSOAP with OpenSSL) as every module of the suite
// includes it: the env library's generated header first, so that the one set
// of process-wide callbacks is declared before any namespaced schema.
//
// The runtime's debug logging writes every message sent and received, with
// the credentials inside them, to files: neither the runtime nor any module
// that includes this header may be built with it.
#pragma once

#if defined(SOAP_DEBUG) || defined(DEBUG)
#error "gSOAP debug logging writes whole messages, credentials included: never define DEBUG or SOAP_DEBUG"
#endif

#include "envH.h"
