// The receiving half of one call, shared by the generated schemas' calls: read
// the response element, or else the SOAP fault, and give the result by the
// service's fault table.
#pragma once

#include "ulvsoap/limits.h"

namespace ulvsoap {

// After the response element could not be read: reads the body as a SOAP
// fault and returns its result (Client/Sender 1, Server/Receiver 2,
// MustUnderstand 8, VersionMismatch 39, any other code 12). A body that holds
// no fault gives the read error itself (3 another element, 6 none), with a
// client fault recorded in the context for the caller's log. Closes the
// connection.
int receiveFault(struct soap* soap);

// Reads the reply into `response` (reset first) from the element `tag`; null
// response: closes without reading. The answer is bounded as boundExchange
// says. 0 or the error, as the calls document.
template <class Response>
int receiveResponse(struct soap* soap, Response* response, const char* tag)
{
    if (!response)
        return soap_closesock(soap);
    response->soap_default(soap);
    beginAnswer(soap);
    if (soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap))
        return soap_closesock(soap);
    response->soap_get(soap, tag, "");
    if (soap->error)
        return receiveFault(soap);
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap))
        return soap_closesock(soap);
    return soap_closesock(soap);
}

}  // namespace ulvsoap
