// bxwsapi.cgw: the nine entry points of the client gateway contract and
// TestConnection. The module starts its log, binds bxaddrbk.so from its own
// folder and creates its SOAP context when it is loaded, and undoes all
// three when it is unloaded.
#include "cgw/addressbookbridge.h"
#include "cgw/capabilities.h"
#include "cgw/clientgateway.h"
#include "cgw/gatewayinfo.h"
#include "sendjob.h"
#include "testconnection.h"
#include "w32/pipesignal.h"
#include "wsapilog.h"
#include "wsgw/soapsession.h"

namespace {

std::int32_t g_mobile = 0;

// The host's string that titles the contact picker.
constexpr int kPickerTitleId = 101;

struct ModuleState {
    ModuleState() {
        bxwsapi::startLog();
        cgw::bindAddressBookBesideModule(reinterpret_cast<const void*>(&cgwGetCaps));
        wsgw::createContext();
    }
    ~ModuleState() {
        w32::PipeSignalHold hold;  // a connection still open says goodbye
        wsgw::destroyContext();
        cgw::unbindAddressBook();
        bxwsapi::stopLog();
    }
};
ModuleState g_state;

}  // namespace

extern "C" {

CGW_EXPORT std::int32_t cgwGetCaps(std::int32_t index) { return cgw::gatewayCapability(index); }

CGW_EXPORT void cgwGetInfo(GatewayInfoRecord* info) {
    cgw::describeGateway(info, "BXWSAPI", "Ulv Brevonix WS API Fax Service Gateway");
}

CGW_EXPORT std::int32_t cgwLogon(std::int32_t, const char*) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogonEx(std::int32_t, const char*, const char*, std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogoff(std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwSendMessage(w32::HWND, const SendMessageRecord*) { return CGW_OK; }

// A server that closes while a request goes out fails the call; it must not
// end the host.
CGW_EXPORT std::int32_t cgwSendMessageEx(w32::HWND, const SendMessageExRecord* job) {
    w32::PipeSignalHold hold;
    return bxwsapi::sendJob(job);
}

CGW_EXPORT std::int32_t cgwAddressBook(w32::HWND parent, void* context, RecipientCallback callback) {
    return cgw::showAddressBook(parent, context, callback, g_mobile, kPickerTitleId);
}

CGW_EXPORT const char* cgwAddressBookError() { return cgw::addressBookError(); }

CGW_EXPORT void cgwInitAddressBook(std::int32_t*, std::int32_t mobile) { g_mobile = mobile; }

CGW_EXPORT std::int32_t TestConnection(const char* serverUrl) {
    w32::PipeSignalHold hold;
    return bxwsapi::testConnection(serverUrl);
}
CGW_EXPORT std::int32_t TestConnectionEx(const char* serverUrl, std::int32_t* loginAccepted) {
    w32::PipeSignalHold hold;
    return bxwsapi::testConnection(serverUrl, loginAccepted);
}

}  // extern "C"
