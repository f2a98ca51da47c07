// onx.cgw: the nine entry points of the client gateway contract for the
// online fax service. When the module is loaded it starts its log, binds
// bxaddrbk.so from its own folder, creates its one SOAP context and reads
// the staging switch; unloading undoes all of it.
#include "cgw/addressbookbridge.h"
#include "cgw/capabilities.h"
#include "cgw/clientgateway.h"
#include "cgw/gatewayinfo.h"
#include "cgw/gatewaylog.h"
#include "onlinesend.h"
#include "ulvsoap/online_service.h"
#include "ulvsoap/tls.h"
#include "w32/pipesignal.h"
#include "wsgw/soapsession.h"

namespace {

constexpr w32::UINT kPickerCaptionId = 101;

std::int32_t g_mobile = 0;

const void* self() { return reinterpret_cast<const void*>(&cgwGetCaps); }

struct ModuleState {
    ModuleState() {
        cgw::startLog(u"cgwONX");
        cgw::bindAddressBookBesideModule(self());
        wsgw::createContext();
        ulvsoap::setStagingFromEnvironment();
    }
    ~ModuleState() {
        w32::PipeSignalHold hold;  // a connection still open says goodbye
        wsgw::destroyContext();
        cgw::unbindAddressBook();
        cgw::stopLog();
    }
};
ModuleState g_state;

}  // namespace

extern "C" {

CGW_EXPORT std::int32_t cgwGetCaps(std::int32_t index) { return cgw::gatewayCapability(index); }

CGW_EXPORT void cgwGetInfo(GatewayInfoRecord* info) {
    cgw::describeGateway(info, "ONX", "Ulv Online Fax Service Gateway");
}

CGW_EXPORT std::int32_t cgwLogon(std::int32_t, const char*) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogonEx(std::int32_t, const char*, const char*, std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwLogoff(std::int32_t) { return CGW_OK; }
CGW_EXPORT std::int32_t cgwSendMessage(w32::HWND, const SendMessageRecord*) { return CGW_OK; }

CGW_EXPORT std::int32_t cgwSendMessageEx(w32::HWND, const SendMessageExRecord* job) {
    // A server that closed while the request went out fails the call; it
    // must not end the host.
    w32::PipeSignalHold hold;
    return onx::sendJob(job, ulvsoap::caFileBesideModule(self()));
}

CGW_EXPORT std::int32_t cgwAddressBook(w32::HWND parent, void* context, RecipientCallback callback) {
    return cgw::showAddressBook(parent, context, callback, g_mobile, kPickerCaptionId);
}

CGW_EXPORT const char* cgwAddressBookError() { return cgw::addressBookError(); }

CGW_EXPORT void cgwInitAddressBook(std::int32_t*, std::int32_t mobile) { g_mobile = mobile; }

}  // extern "C"
