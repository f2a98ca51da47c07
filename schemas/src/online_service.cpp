// Staging switch, service hosts, endpoints and namespace table of the online
// fax service's web services.
#include "ulvsoap/online_service.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "ulvsoap/limits.h"
#include "w32/registry.h"

namespace ulvsoap {

// Read afresh whenever an endpoint is built, so a change takes effect from the next call that uses
// a default endpoint.
int g_staging = 0;

void setStagingFromEnvironment()
{
    // The variable's presence alone counts: set to "0", it still turns staging on.
    g_staging = std::getenv("BXOSTAGING") != nullptr ? 1 : 0;
}

namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\Ulv FAX & VOICE\\Online Service";

// A missing key, a failed query, a value that is not text and a value that is not a bare host all
// end in the fallback, so a caller never has to handle an error.
std::string readSetting(const char* name, const char* fallback)
{
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExA(w32::HKEY_LOCAL_MACHINE, kSettingsKey, 0, w32::KEY_READ, &key) != 0)
        return fallback;
    char buffer[256] = {};
    w32::DWORD type = 0;
    // One byte is held back so that the zero-filled buffer still ends in a null when the stored
    // text has none of its own.
    w32::DWORD size = sizeof buffer - 1;
    const w32::LONG rc =
        w32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<w32::BYTE*>(buffer), &size);
    w32::RegCloseKey(key);
    if (rc != 0 || (type != w32::REG_SZ && type != w32::REG_EXPAND_SZ))
        return fallback;
    // By the test below, "test.example:8443" is taken, while "test.example/x" holds a slash and
    // gives the fallback.
    std::string value(buffer);
    // A host, optionally with a port: nothing that could change the URL's path.
    if (value.empty() || value.find_first_of("/?#@ \t\\") != std::string::npos)
        return fallback;
    return value;
}

}  // namespace

std::string serviceHost(bool staging)
{
    return staging ? readSetting("ServiceTestHost", "ws-test.ulvonline.example")
                   : readSetting("ServiceHost", "ws.ulvonline.example");
}

std::string faxServiceEndpoint()
{
    return "https://" + serviceHost(g_staging != 0) + "/fax/v5";
}

std::string accountServiceEndpoint()
{
    return "https://" + serviceHost(g_staging != 0) + "/acctmgmt/v4.5/acctmgmtws.asmx";
}

const struct Namespace* onlineNamespaces()
{
    static std::string description;
    static std::vector<Namespace> table;
    static std::once_flag once;
    std::call_once(once, [] {
        // The table keeps a bare pointer into this string, so the string is static, is set before
        // the table and is not touched again. It is built for the production host even under
        // staging, so ns3 stays the same whichever endpoint is called.
        description = "https://" + serviceHost(false) + "/fax/v5/FaxWS.wsdl";
        table = {
            {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
            {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
            {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
            {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
            {"ns3", description.c_str(), nullptr, nullptr},
            {"ns1", "urn:FaxWS", nullptr, nullptr},
            {"ns4", "AccountManagementWebservices/AccountManagementWebservicesSoap", nullptr, nullptr},
            {"ns2", "AccountManagementWebservices", nullptr, nullptr},
            {"ns5", "AccountManagementWebservices/AccountManagementWebservicesSoap12", nullptr, nullptr},
            {nullptr, nullptr, nullptr, nullptr},
        };
    });
    return table.data();
}

void useOnlineConventions(struct soap* soap)
{
    // The table is filled once and its address stays the same, so comparing pointers is enough to
    // tell that a context already has it.
    if (soap->namespaces != onlineNamespaces())
        soap_set_namespaces(soap, onlineNamespaces());
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    // A send to a peer that has closed the connection then returns an error instead of raising
    // SIGPIPE.
    soap->socket_flags = MSG_NOSIGNAL;
}

// Gives null when the context cannot be allocated. The caller owns the result and releases it with
// soap_destroy, soap_end and soap_free, in that order.
struct soap* newOnlineContext()
{
    struct soap* soap = soap_new1(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    if (soap) {
        useOnlineConventions(soap);
        boundExchange(soap);
    }
    return soap;
}

}  // namespace ulvsoap
