// The fax web service's calls: the generated ones with the endpoint chosen by
// the staging switch at the moment of the call and the empty default action.
#include "ulvsoap/faxws.h"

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
        return soap_call___ns3__##op##_(soap, endpoint, action ? action : "", request, response); \
    }
ULVSOAP_FAXWS_OPERATIONS(ULVSOAP_DEFINE_FAXWS_CALL)
#undef ULVSOAP_DEFINE_FAXWS_CALL

}  // namespace FaxWS
