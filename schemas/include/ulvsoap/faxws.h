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

// (operation, request class, response class), in the service's order.
#define ULVSOAP_FAXWS_OPERATIONS(X) \
    X(CancelFax, _ns1__CancelFax, _ns1__CancelFaxResponse) \
    X(CheckService, _ns1__CheckService, _ns1__CheckServiceResponse) \
    X(GetFaxBroadcastReport, _ns1__GetFaxBroadcastReport, _ns1__GetFaxBroadcastReportResponse) \
    X(GetFaxBroadcastStatus, _ns1__GetFaxBroadcastStatus, _ns1__FaxBroadcastStatusResponse) \
    X(GetFaxCoverList, _ns1__GetFaxCoverList, _ns1__FaxCoverResponse) \
    X(GetFaxStatus, _ns1__GetFaxStatus, _ns1__FaxStatusResponse) \
    X(GetRealTimeFaxStatus, _ns1__GetRealTimeFaxStatus, _ns1__RealTimeFaxStatusResponse) \
    X(GetRealTimeFaxStatusEx, _ns1__GetRealTimeFaxStatusEx, _ns1__RealTimeFaxStatusExResponse) \
    X(GetRealTimeFaxStatusEx2, _ns1__GetRealTimeFaxStatusEx2, _ns1__RealTimeFaxStatusEx2Response) \
    X(SendFax, _ns1__bxform, _ns1__FaxSendResponse) \
    X(SendFaxBroadcast, _ns1__bxformBroadcast, _ns1__FaxBroadcastResponse) \
    X(SendFaxBroadcastEx, _ns1__bxformBroadcastEx, _ns1__FaxBroadcastExResponse) \
    X(SendFaxEx, _ns1__SendFaxEx, _ns1__FaxSendExResponse) \
    X(SimpleGetFaxStatus, _ns1__SimpleGetFaxStatus, _ns1__SimpleFaxStatusResponse) \
    X(SimpleSendFax, _ns1__Simplebxform, _ns1__SimpleFaxSendResponse)

namespace FaxWS {

#define ULVSOAP_DECLARE_FAXWS_CALL(op, Request, Response) \
    int soap_call___ns3__##op(struct soap* soap, const char* endpoint, const char* action, Request* request, \
                              Response* response);
ULVSOAP_FAXWS_OPERATIONS(ULVSOAP_DECLARE_FAXWS_CALL)
#undef ULVSOAP_DECLARE_FAXWS_CALL

}  // namespace FaxWS
