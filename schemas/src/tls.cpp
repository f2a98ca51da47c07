// TLS set-up of the suite's SOAP clients.
#include "ulvsoap/tls.h"

#include <dlfcn.h>

#include <mutex>

namespace ulvsoap {

void initTls()
{
    static std::once_flag once;
    std::call_once(once, [] { soap_ssl_init(); });
}

int useServerAuthentication(struct soap* soap, const std::string& caFile)
{
    initTls();
    return soap_ssl_client_context(soap, SOAP_SSL_DEFAULT, nullptr, nullptr, caFile.c_str(), nullptr, nullptr);
}

std::string caFileBesideModule(const void* addressInModule)
{
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    // The program itself may be named by a relative path: /proc/self/exe is exact.
    if (path.find('/') == std::string::npos || path.front() != '/') {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return {};
        path.assign(buffer, static_cast<std::size_t>(n));
    }
    return path.substr(0, path.rfind('/') + 1) + "cacerts.pem";
}

}  // namespace ulvsoap
