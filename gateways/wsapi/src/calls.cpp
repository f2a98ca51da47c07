// The three client calls of the fax server web service that the gateway
// makes: the generated send with the operation's action, then the reply and
// its faults read as every web-service call of the suite reads them.
#include "bxwsapi/calls.h"

#include <sys/socket.h>

#include "exchange.h"

namespace BxWs {

// Sends three operations of the web service over a gSOAP context the caller supplies, and holds
// the namespace table they share. Each call applies the conventions, sends the request with its
// operation's action, then hands the reply to the common receiver together with the name of the
// response element it should hold. A send that fails returns the context's error at once, so no
// reply is waited for. The table is a single static array, so its address stays the same and can
// be compared.
const struct Namespace* namespaces()
{
    static const struct Namespace table[] = {
        {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
        {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
        {"ns1", "http://schemas.microsoft.com/2003/10/Serialization/Arrays", nullptr, nullptr},
        {"ns2", "Brevonix", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    return table;
}

void useConventions(struct soap* soap)
{
    // Can run again on a context already prepared: the table is installed only when the context
    // does not point at it yet.
    if (soap->namespaces != namespaces())
        soap_set_namespaces(soap, namespaces());
    // gSOAP then takes narrow strings as UTF-8, so text must be converted before it is put in a
    // request.
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    // A plain socket send to a peer that has closed then fails with an error instead of raising
    // SIGPIPE.
    soap->socket_flags = MSG_NOSIGNAL;
}

int bxform(struct soap* soap, const char* endpoint, _ns2__SendFax* request, _ns2__SendFaxResponse* response)
{
    useConventions(soap);
    if (soap_send___ns2__bxform_(soap, endpoint, kBxformAction, request))
        return soap->error;
    return ulvsoap::receiveResponse(soap, response, "ns2:bxformResponse");
}

int getAuthenticatedUserAccount(struct soap* soap, const char* endpoint, _ns2__getAuthenticatedUserAccount* request,
                                _ns2__getAuthenticatedUserAccountResponse* response)
{
    useConventions(soap);
    if (soap_send___ns2__getAuthenticatedUserAccount_(soap, endpoint, kAccountAction, request))
        return soap->error;
    return ulvsoap::receiveResponse(soap, response, "ns2:getAuthenticatedUserAccountResponse");
}

int SendSMS(struct soap* soap, const char* endpoint, _ns2__SendSMS* request, _ns2__SendSMSResponse* response)
{
    useConventions(soap);
    if (soap_send___ns2__SendSMS_(soap, endpoint, kSendSmsAction, request))
        return soap->error;
    return ulvsoap::receiveResponse(soap, response, "ns2:SendSMSResponse");
}

}  // namespace BxWs
