/*
 * Keeps one gSOAP context behind a file-wide pointer and reuses it from exchange to exchange.
 * Creation allocates it once; TLS set-up and clean-up each reset it with soap_done and soap_init1,
 * then apply the conventions and timeouts again because the reset discards them. Data read in an
 * exchange is freed by the clean-up, so it must be used before that.
 */
#include "connection.h"

#include <string>

#include "bxwsapi/calls.h"
#include "ulvsoap/tls.h"
#include "wsapilog.h"

namespace bxwsapi {
namespace {

struct soap* g_soap = nullptr;

constexpr int kFlags = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;

void prepare(struct soap* soap) {
    BxWs::useConventions(soap);
    // Positive gSOAP timeouts count seconds: 30 to connect, 60 for a send or receive that makes no
    // progress.
    soap->connect_timeout = 30;
    soap->send_timeout = 60;
    soap->recv_timeout = 60;
}

}  // namespace

void createContext() {
    if (!g_soap) g_soap = soap_new1(kFlags);
    if (g_soap) prepare(g_soap);
}

void destroyContext() {
    if (!g_soap) return;
    // The order matters: managed C++ objects go first, then the remaining managed memory, then the
    // context that tracks both.
    soap_destroy(g_soap);
    soap_end(g_soap);
    soap_free(g_soap);
    g_soap = nullptr;
}

struct soap* context() { return g_soap; }

bool tlsSetup() {
    if (!g_soap) createContext();
    if (!g_soap) {
        logError("SoapConnectionInit soap_ssl_client_context failed, error: '%s'", "no SOAP context");
        return false;
    }
    soap_done(g_soap);
    soap_init1(g_soap, kFlags);
    prepare(g_soap);
    const std::string caFile = ulvsoap::caFileBesideModule(reinterpret_cast<const void*>(&tlsSetup));
    if (ulvsoap::useServerAuthentication(g_soap, caFile) != SOAP_OK) {
        char text[512] = {};
        soap_sprint_fault(g_soap, text, sizeof text);
        logError("SoapConnectionInit soap_ssl_client_context failed, error: '%s'", text);
        return false;
    }
    return true;
}

void exchangeCleanup() {
    if (!g_soap) return;
    soap_destroy(g_soap);
    soap_end(g_soap);
    soap_closesock(g_soap);
    // Drops the TLS context and the connection's state; the next request
    // starts from a fresh context.
    soap_done(g_soap);
    soap_init1(g_soap, kFlags);
    prepare(g_soap);
}

}  // namespace bxwsapi
