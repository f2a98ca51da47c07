/*
 * Creates and releases the gSOAP client context the tests call through, and stores host settings
 * through the w32 registry functions.
 */
#include "test_client.h"

#include <csignal>

#include "ulvsoap/online_service.h"
#include "w32/registry.h"

namespace loopback {

struct soap* newTestClient()
{
    // Otherwise, writing to a connection the server has closed would end the whole test process.
    std::signal(SIGPIPE, SIG_IGN);
    struct soap* soap = ulvsoap::newOnlineContext();
    soap->connect_timeout = 5;
    soap->recv_timeout = 5;
    soap->send_timeout = 5;
    return soap;
}

void freeTestClient(struct soap* soap)
{
    // Managed objects go first, then temporary data; both need the context that soap_free
    // releases.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

bool setServiceSetting(const char* name, const std::string& value)
{
    w32::HKEY key = nullptr;
    if (w32::RegCreateKeyExA(w32::HKEY_LOCAL_MACHINE, "SOFTWARE\\Ulv FAX & VOICE\\Online Service", 0, nullptr, 0,
                             w32::KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
        return false;
    // The size includes the terminating NUL: "ab" is stored as 3 bytes.
    const bool stored = w32::RegSetValueExA(key, name, 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value.c_str()),
                                            static_cast<w32::DWORD>(value.size() + 1)) == 0;
    w32::RegCloseKey(key);
    return stored;
}

}  // namespace loopback
