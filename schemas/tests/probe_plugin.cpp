// A plug-in that carries both online schemas, as a gateway does, with its
// own staging switch; the runtime test loads it beside a program that
// carries the same schemas.
#include <string>

#include "ulvsoap/accountmgmt.h"
#include "ulvsoap/faxws.h"

extern "C" {

__attribute__((visibility("default"))) void probeSetStaging(int on)
{
    ulvsoap::g_staging = on;
}

// Writes the default fax endpoint into buffer (cut to size).
__attribute__((visibility("default"))) void probeFaxEndpoint(char* buffer, int size)
{
    const std::string endpoint = ulvsoap::faxServiceEndpoint();
    if (size > 0) {
        const std::size_t n = std::min<std::size_t>(endpoint.size(), static_cast<std::size_t>(size - 1));
        endpoint.copy(buffer, n);
        buffer[n] = '\0';
    }
}

// Fetches the cover list from endpoint on a context of its own; returns the
// number of covers, or -(error) when the call failed.
__attribute__((visibility("default"))) int probeCoverList(const char* endpoint)
{
    struct soap* soap = ulvsoap::newOnlineContext();
    soap->connect_timeout = soap->recv_timeout = soap->send_timeout = 5;
    FaxWS::_ns1__GetFaxCoverList request;
    request.UserID = "probe";
    FaxWS::_ns1__FaxCoverResponse response;
    int rc = FaxWS::soap_call___ns3__GetFaxCoverList(soap, endpoint, nullptr, &request, &response);
    if (rc == SOAP_OK)
        rc = response.FaxCoverList ? static_cast<int>(response.FaxCoverList->item.size()) : 0;
    else
        rc = -rc;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return rc;
}

// Asks the account service for the account's default cover page name.
__attribute__((visibility("default"))) int probeAccountCover(const char* endpoint, char* buffer, int size)
{
    struct soap* soap = ulvsoap::newOnlineContext();
    soap->connect_timeout = soap->recv_timeout = soap->send_timeout = 5;
    AccountMgmt::ns2__Authentication authentication;
    std::string user = "probe";
    authentication.Username = &user;
    AccountMgmt::ns2__GetAuthenticatedUserAccountRequest inner;
    inner.Authentication = &authentication;
    AccountMgmt::_ns2__GetAuthenticatedUserAccount request;
    request.request = &inner;
    AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
    int rc = AccountMgmt::soap_call___ns5__GetAuthenticatedUserAccount(soap, endpoint, nullptr, &request, &response);
    if (rc == SOAP_OK && size > 0) {
        const auto* result = response.GetAuthenticatedUserAccountResult;
        const std::string* name = nullptr;
        if (result && result->UserAccount && result->UserAccount->OutboundDefaults &&
            result->UserAccount->OutboundDefaults->CoverPage)
            name = result->UserAccount->OutboundDefaults->CoverPage->Name;
        const std::string text = name ? *name : std::string();
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        text.copy(buffer, n);
        buffer[n] = '\0';
    }
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return rc;
}

}  // extern "C"
