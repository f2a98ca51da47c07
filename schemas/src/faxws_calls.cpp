// The fax web service's calls: the generated ones with the endpoint chosen by
// the staging switch at the moment of the call and the empty default action;
// the reply and its faults are read as the service's fault table says.
#include "ulvsoap/faxws.h"

#include "exchange.h"

namespace FaxWS {

#define ULVSOAP_DEFINE_FAXWS_CALL(op, Request, Response) \
    int soap_call___ns3__##op(struct soap* soap, const char* endpoint, const char* action, Request* request, \
                              Response* response) \
    { \
        std::string fallback; \
        if (!endpoint) { \
            fallback = ulvsoap::faxServiceEndpoint(); \
            endpoint = fallback.c_str(); \
        } \
        ulvsoap::useOnlineConventions(soap); \
        if (soap_send___ns3__##op##_(soap, endpoint, action ? action : "", request)) \
            return soap->error; \
        /* "_ns1__Name" is read from the element "ns1:Name" */ \
        return ulvsoap::receiveResponse(soap, response, (std::string("ns1:") + (#Response + 6)).c_str()); \
    }
ULVSOAP_FAXWS_OPERATIONS(ULVSOAP_DEFINE_FAXWS_CALL)
#undef ULVSOAP_DEFINE_FAXWS_CALL

}  // namespace FaxWS
