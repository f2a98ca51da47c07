// The loopback servers' operations: every one hands its request and response
// to the handler registered under the operation's name. The servers' side of
// each schema lives in the schema's own namespace (FaxWSLoop and
// AccountMgmtLoop are its aliases).
#include "loopback_server.h"

#include "FaxWSLoopH.h"
#include "AccountMgmtLoopH.h"
#include "ulvsoap/accountmgmt_operations.h"
#include "ulvsoap/faxws_operations.h"

namespace FaxWS {

#define LOOP_FAXWS_OPERATION(op, Request, Response) \
    int __ns3__##op##_(struct soap* soap, Request* request, Response* response) \
    { \
        return loopback::dispatch(soap, #op, request, response); \
    }
ULVSOAP_FAXWS_OPERATIONS(LOOP_FAXWS_OPERATION)
#undef LOOP_FAXWS_OPERATION

}  // namespace FaxWS

namespace AccountMgmt {

#define LOOP_ACCOUNTMGMT_OPERATION(op) \
    int __ns4__##op##_(struct soap* soap, _ns2__##op* request, _ns2__##op##Response* response) \
    { \
        return loopback::dispatch(soap, #op, request, response); \
    } \
    int __ns5__##op##_(struct soap* soap, _ns2__##op* request, _ns2__##op##Response* response) \
    { \
        return loopback::dispatch(soap, #op, request, response); \
    }
ULVSOAP_ACCOUNTMGMT_OPERATIONS(LOOP_ACCOUNTMGMT_OPERATION)
#undef LOOP_ACCOUNTMGMT_OPERATION

}  // namespace AccountMgmt
