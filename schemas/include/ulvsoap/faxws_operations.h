// The operations of the fax web service, for code that is written once for all of them
// (the calls, the loopback test servers).
#pragma once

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
