// The web-service gateways' one SOAP context.
#include "wsgw/soapsession.h"

#include <sys/socket.h>

#include "cgw/gatewaylog.h"
#include "ulvsoap/limits.h"
#include "ulvsoap/tls.h"

namespace wsgw {
namespace {

struct soap* g_soap = nullptr;

// Shared by soap_new1 and both soap_init1 calls, so a re-initialised context keeps the modes of a
// new one.
constexpr int kMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;

void logTlsFailure(const char* text) {
    cgw::logError("SoapConnectionInit soap_ssl_client_context failed, error: '%s'", text);
}

}  // namespace

void createContext() {
    if (!g_soap) g_soap = soap_new1(kMode);
}

void destroyContext() {
    if (!g_soap) return;
    soap_destroy(g_soap);
    soap_end(g_soap);
    soap_free(g_soap);
    // Null makes a repeated call return early and lets createContext allocate again.
    g_soap = nullptr;
}

struct soap* context() { return g_soap; }

bool setUpTls(const char* caFile) {
    createContext();
    if (!g_soap) {
        logTlsFailure("no SOAP context");
        return false;
    }
    // C++ objects are destroyed before soap_end frees the memory they live in. soap_init1 resets
    // the context's fields, so the socket flags and limits must be set after it, for each request.
    soap_destroy(g_soap);
    soap_end(g_soap);
    soap_done(g_soap);
    soap_init1(g_soap, kMode);
    g_soap->socket_flags = MSG_NOSIGNAL;
    ulvsoap::boundExchange(g_soap);
    if (ulvsoap::useServerAuthentication(g_soap, caFile ? caFile : "") != SOAP_OK) {
        char text[512] = {};
        soap_sprint_fault(g_soap, text, sizeof text);
        // Keeps the log entry on one line: a CR LF pair becomes two spaces.
        for (char* c = text; *c; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';
        logTlsFailure(text);
        return false;
    }
    return true;
}

void endExchange() {
    if (!g_soap) return;
    soap_destroy(g_soap);
    soap_end(g_soap);
    soap_closesock(g_soap);
    soap_done(g_soap);  // frees the TLS context
    // The same allocation is initialised again, so pointers from context() stay valid until
    // destroyContext.
    soap_init1(g_soap, kMode);
}

}  // namespace wsgw
