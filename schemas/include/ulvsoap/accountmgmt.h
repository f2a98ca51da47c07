// The account-management web service's client calls
// ("AccountManagementWebservices"), 80 operations in two bindings. The
// classes are the generated ones in namespace AccountMgmt (AccountMgmtH.h):
// _ns2__<Op> and _ns2__<Op>Response. For each operation Op:
//
//   int AccountMgmt::soap_call___ns4__<Op>(soap, endpoint, action, request, response)
//   int AccountMgmt::soap_call___ns5__<Op>(soap, endpoint, action, request, response)
//
// The two bindings send the same bytes (SOAP 1.1). endpoint null: the
// production or test endpoint by ulvsoap::g_staging, read now; an endpoint
// given always wins. action null: "AccountManagementWebservices/<Op>"; any
// other value, an empty one too, is sent as it is. response null: the
// request is sent, no reply is read. The result is 0 when the response was
// read, else the runtime's error code: a fault with the code Client or
// Sender gives 1, Server or Receiver 2, MustUnderstand 8, VersionMismatch
// 39, any other 12; a body with another element 3, with none 6. What the
// call read lives in the context until the caller ends the exchange
// (soap_destroy, soap_end).
#pragma once

#include "ulvsoap/online_service.h"
#include "AccountMgmtH.h"

#include "ulvsoap/accountmgmt_operations.h"

namespace AccountMgmt {

#define ULVSOAP_DECLARE_ACCOUNTMGMT_CALLS(op) \
    int soap_call___ns4__##op(struct soap* soap, const char* endpoint, const char* action, _ns2__##op* request, \
                              _ns2__##op##Response* response); \
    int soap_call___ns5__##op(struct soap* soap, const char* endpoint, const char* action, _ns2__##op* request, \
                              _ns2__##op##Response* response);
ULVSOAP_ACCOUNTMGMT_OPERATIONS(ULVSOAP_DECLARE_ACCOUNTMGMT_CALLS)
#undef ULVSOAP_DECLARE_ACCOUNTMGMT_CALLS

}  // namespace AccountMgmt
