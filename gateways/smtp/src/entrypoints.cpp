// bxsmtpgw.cgw: the nine entry points of the client gateway contract. The
// module starts its log and binds bxaddrbk.so from its own folder when it is
// loaded, and undoes both when it is unloaded.
#include "cgw/addressbookbridge.h"
#include "cgw/capabilities.h"
#include "cgw/clientgateway.h"
#include "cgw/gatewayinfo.h"
#include "gatewaylog.h"
#include "sendjob.h"

namespace {

std::int32_t g_mobile = 0;

struct ModuleState {
    ModuleState() {
        bxsmtpgw::startLog();
        cgw::bindAddressBookBesideModule(reinterpret_cast<const void*>(&cgwGetCaps));
    }
    ~ModuleState() {
        cgw::unbindAddressBook();
        bxsmtpgw::stopLog();
    }
};
ModuleState g_state;

}  // namespace

extern "C" {

CGW_EXPORT std::int32_t cgwGetCaps(std::int32_t index) { return cgw::gatewayCapability(index); }

CGW_EXPORT void cgwGetInfo(GatewayInfoRecord* info) {
    cgw::describeGateway(info, "SMTP.CDO", "Brevonix SMTP CDO Messaging System Gateway");
}

CGW_EXPORT std::int32_t cgwLogon(std::int32_t, const char*) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogonEx(std::int32_t, const char*, const char*, std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogoff(std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwSendMessage(w32::HWND, const SendMessageRecord*) { return CGW_OK; }

CGW_EXPORT std::int32_t cgwSendMessageEx(w32::HWND, const SendMessageExRecord* job) {
    return bxsmtpgw::sendJob(job);
}

CGW_EXPORT std::int32_t cgwAddressBook(w32::HWND parent, void* context, RecipientCallback callback) {
    return cgw::showAddressBook(parent, context, callback, g_mobile, 1000);
}

CGW_EXPORT const char* cgwAddressBookError() { return cgw::addressBookError(); }

CGW_EXPORT void cgwInitAddressBook(std::int32_t*, std::int32_t mobile) { g_mobile = mobile; }

}  // extern "C"
