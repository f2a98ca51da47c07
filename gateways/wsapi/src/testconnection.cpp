#include "testconnection.h"

#include <string>

#include "request.h"
#include "settings.h"
#include "wsapilog.h"
#include "wsgw/soapsession.h"

namespace bxwsapi {

std::int32_t testConnection(const char* serverUrl) {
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
        } else if (!response.getAuthenticatedUserAccountResult) {
            logError("Connection Established, but the answer holds no result");
        } else if (*response.getAuthenticatedUserAccountResult != BxWs::ns2__BXResult__Success) {
            // The server answered but did not accept the service login: the
            // sends would be refused, so the test fails.
            logError("Connection Established, but the service login was refused, error: %d",
                     static_cast<int>(*response.getAuthenticatedUserAccountResult));
        } else {
            logInfo("Test Connection succeeded");
            result = 1;
        }
    }
    wsgw::endExchange();
    logInfo("<< TestConnection");
    return result;
}

}  // namespace bxwsapi
