// The account-management service's calls in both bindings: the generated
// ones with the endpoint chosen by the staging switch at the moment of the
// call; the generated code supplies the default action of each operation,
// and the reply and its faults are read as the service's fault table says.
#include "ulvsoap/accountmgmt.h"

#include "exchange.h"

namespace AccountMgmt {

#define ULVSOAP_DEFINE_ACCOUNTMGMT_CALL(binding, op) \
    int soap_call___##binding##__##op(struct soap* soap, const char* endpoint, const char* action, \
                                      _ns2__##op* request, _ns2__##op##Response* response) \
    { \
        std::string fallback; \
        if (!endpoint) { \
            fallback = ulvsoap::accountServiceEndpoint(); \
            endpoint = fallback.c_str(); \
        } \
        ulvsoap::useOnlineConventions(soap); \
        if (soap_send___##binding##__##op##_(soap, endpoint, action, request)) \
            return soap->error; \
        return ulvsoap::receiveResponse(soap, response, "ns2:" #op "Response"); \
    }
#define ULVSOAP_DEFINE_ACCOUNTMGMT_CALLS(op) \
    ULVSOAP_DEFINE_ACCOUNTMGMT_CALL(ns4, op) \
    ULVSOAP_DEFINE_ACCOUNTMGMT_CALL(ns5, op)
ULVSOAP_ACCOUNTMGMT_OPERATIONS(ULVSOAP_DEFINE_ACCOUNTMGMT_CALLS)
#undef ULVSOAP_DEFINE_ACCOUNTMGMT_CALLS
#undef ULVSOAP_DEFINE_ACCOUNTMGMT_CALL

}  // namespace AccountMgmt
