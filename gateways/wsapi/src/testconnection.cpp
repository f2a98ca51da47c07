/*
 * Sends one getAuthenticatedUserAccount request with the service login and reduces the outcome to
 * two answers: whether the server could be reached, and whether it accepted the login. The address
 * is checked first, then TLS is set up, then the call is made. A run that got past the address
 * check ends with endExchange.
 */
#include "testconnection.h"

#include <string>

#include "request.h"
#include "settings.h"
#include "wsapilog.h"
#include "wsgw/soapsession.h"

namespace bxwsapi {

std::int32_t testConnection(const char* serverUrl, std::int32_t* loginAccepted) {
    // Cleared before any check, so each failing path reports the login as not accepted.
    if (loginAccepted) *loginAccepted = 0;
    logInfo("TestConnection >>");
    if (!serverUrl || !serverUrlAllowed(serverUrl)) {
        logInfo("<< TestConnection");
        return 0;
    }
    const std::string endpoint = std::string(serverUrl) + BxWs::kFaxServicePath;
    RequestStore store;
    BxWs::_ns2__getAuthenticatedUserAccount request;
    request.user = loginRecord(store);

    std::int32_t result = 0;
    if (!wsgw::setUpTls(caFile().c_str())) {
        logError("Opening SOAP connection failed");
    } else {
        BxWs::_ns2__getAuthenticatedUserAccountResponse response;
        const int rc = BxWs::getAuthenticatedUserAccount(wsgw::context(), endpoint.c_str(), &request, &response);
        if (rc != SOAP_OK) {
            logError("Request to TestConnection failed, soap error: %d", rc);
            if (rc == wsgw::kTlsFailure) logError("SSL Certificate error");
        } else if (response.getAuthenticatedUserAccountResult &&
                   *response.getAuthenticatedUserAccountResult == BxWs::ns2__BXResult__Success) {
            logInfo("Test Connection succeeded");
            if (loginAccepted) *loginAccepted = 1;
            result = 1;
        } else {
            // The server answered but did not accept the service login (or
            // gave no result): it is reached, the sends will be refused.
            logInfo("Connection Established");
            result = 1;
        }
    }
    // Reached after a failed TLS set-up as well as after the call, whatever it returned.
    wsgw::endExchange();
    logInfo("<< TestConnection");
    return result;
}

}  // namespace bxwsapi
