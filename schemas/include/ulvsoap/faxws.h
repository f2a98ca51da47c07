// The fax web service's client calls ("urn:FaxWS"). The classes are the
// generated ones in namespace FaxWS (FaxWSH.h); each call below sends its
// request element and reads its response element on the given context:
//
//   int FaxWS::soap_call___ns3__<Operation>(soap, endpoint, action, request, response)
//
// endpoint null: the production or test endpoint by ulvsoap::g_staging, read
// now; an endpoint given always wins. action null: the empty SOAP action.
// response null: the request is sent, no reply is read. The result is 0 when
// the response was read, else the runtime's error code (a SOAP fault with
// code Client/Sender gives 1, Server/Receiver 2). What the call read lives in
// the context until the caller ends the exchange (soap_destroy, soap_end).
#pragma once

#include "ulvsoap/online_service.h"
#include "FaxWSH.h"

#include "ulvsoap/faxws_operations.h"

namespace FaxWS {

#define ULVSOAP_DECLARE_FAXWS_CALL(op, Request, Response) \
    int soap_call___ns3__##op(struct soap* soap, const char* endpoint, const char* action, Request* request, \
                              Response* response);
ULVSOAP_FAXWS_OPERATIONS(ULVSOAP_DECLARE_FAXWS_CALL)
#undef ULVSOAP_DECLARE_FAXWS_CALL

}  // namespace FaxWS
