// The fax server web service's client calls. The classes are the generated
// ones in namespace BxWs (BxWsH.h, from gateways/wsapi/schema/bxwsapi.h);
// each call sends its request element to the endpoint given, with the
// operation's SOAP action, and reads its response element:
//
//   int BxWs::<operation>(soap, endpoint, request, response)
//
// The result is 0 when the response was read, else the runtime's error code
// (a SOAP fault with code Client/Sender gives 1, Server/Receiver 2, a
// certificate that does not verify 30). What the call read lives in the
// context until the caller ends the exchange (soap_destroy, soap_end).
#pragma once

#include "ulvsoap/runtime.h"
#include "BxWsH.h"

namespace BxWs {

// Endpoint paths below the server address.
inline constexpr const char* kFaxServicePath = "/brevonix/wsapi";
inline constexpr const char* kSmsServicePath = "/tavronix/wsapi";

// SOAP actions.
inline constexpr const char* kBxformAction = "Brevonix/IBXSendReceive/bxform";
inline constexpr const char* kAccountAction = "Brevonix/IBXSendReceive/getAuthenticatedUserAccount";
inline constexpr const char* kSendSmsAction = "Brevonix/IBXSMSSendReceive/SendSMS";

int bxform(struct soap* soap, const char* endpoint, _ns2__SendFax* request, _ns2__SendFaxResponse* response);
int getAuthenticatedUserAccount(struct soap* soap, const char* endpoint, _ns2__getAuthenticatedUserAccount* request,
                                _ns2__getAuthenticatedUserAccountResponse* response);
int SendSMS(struct soap* soap, const char* endpoint, _ns2__SendSMS* request, _ns2__SendSMSResponse* response);

// The namespace table of every message: SOAP-ENV, SOAP-ENC, xsi, xsd, ns1
// (the .NET arrays namespace), ns2 "Brevonix".
const struct Namespace* namespaces();

// Makes a context ready for these calls: the namespace table above, narrow
// text as UTF-8, the runtime's own sends flagged MSG_NOSIGNAL. The calls do
// this themselves. TLS writes are not covered by the flag: the gateway's
// entry points make every call under a w32::PipeSignalHold.
void useConventions(struct soap* soap);

}  // namespace BxWs
