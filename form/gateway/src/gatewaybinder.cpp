/*
 * Loads a gateway library at run time and holds pointers to its exported functions. Both forms of
 * Load release the previous library and then share bind, which accepts a module only when nine
 * required names resolve; the function for the address book's error text may be absent. After
 * Load, a binder is either bound with module_ set or cleared. callTestConnection uses no binder:
 * it loads a library for a single call and frees it again.
 */
#include "cgw/gatewaybinder.h"

#include <utility>

#include "w32/error.h"
#include "w32/module.h"

const char16_t* const GatewayBinder::kLoadWarningCaption = u"client error";
const char16_t* const GatewayBinder::kLoadWarningText =
    u"Your must install either of the following:\nExplorer 3.0 or above\nMicrosoft office 97\n";

namespace {

template <class F>
bool lookup(w32::HMODULE module, const char* name, F& out) {
    out = reinterpret_cast<F>(w32::GetProcAddress(module, name));
    return out != nullptr;
}

}  // namespace

int GatewayBinder::Load(const char* path) {
    Unload();
    if (!path || !*path) return 0;
    return bind(w32::LoadLibraryA(path));
}

int GatewayBinder::Load(const char16_t* path, const LoadWarning& warning) {
    Unload();
    if (!path || !*path) return 0;
    w32::HMODULE module = w32::LoadLibraryW(path);
    // The error code has to be read straight after the failed load, before another call can
    // replace it.
    if (!module && w32::GetLastError() == w32::ERROR_GEN_FAILURE && warning)
        warning(kLoadWarningCaption, kLoadWarningText);
    return bind(module);
}

int GatewayBinder::bind(w32::HMODULE module) {
    if (!module) return 0;
    bool all = lookup(module, kCgwEntryPointNames[0], cgwGetCaps);
    // lookup stands left of &&, so it runs even when an earlier name was missing.
    all = lookup(module, kCgwEntryPointNames[1], cgwGetInfo) && all;
    all = lookup(module, kCgwEntryPointNames[2], cgwLogon) && all;
    all = lookup(module, kCgwEntryPointNames[3], cgwLogonEx) && all;
    all = lookup(module, kCgwEntryPointNames[4], cgwLogoff) && all;
    all = lookup(module, kCgwEntryPointNames[5], cgwSendMessage) && all;
    all = lookup(module, kCgwEntryPointNames[6], cgwSendMessageEx) && all;
    all = lookup(module, kCgwEntryPointNames[7], cgwAddressBook) && all;
    all = lookup(module, kCgwEntryPointNames[8], cgwInitAddressBook) && all;
    if (!all) {
        // module_ is not set yet, so Unload would not free this module; clear then drops the
        // pointers already found in it.
        w32::FreeLibrary(module);
        clear();
        return 0;
    }
    // The result is ignored: a missing export leaves null, which addressBookError tests for.
    lookup(module, kCgwAddressBookErrorName, cgwAddressBookError);
    module_ = module;
    return 1;
}

int GatewayBinder::Unload() {
    if (module_) w32::FreeLibrary(module_);
    clear();
    return 1;
}

// The pointers move together with module_, so they stay with the library they lead into; nothing
// is loaded or freed.
void GatewayBinder::swap(GatewayBinder& other) noexcept {
    std::swap(cgwGetCaps, other.cgwGetCaps);
    std::swap(cgwGetInfo, other.cgwGetInfo);
    std::swap(cgwLogon, other.cgwLogon);
    std::swap(cgwLogonEx, other.cgwLogonEx);
    std::swap(cgwLogoff, other.cgwLogoff);
    std::swap(cgwSendMessage, other.cgwSendMessage);
    std::swap(cgwSendMessageEx, other.cgwSendMessageEx);
    std::swap(cgwAddressBook, other.cgwAddressBook);
    std::swap(cgwInitAddressBook, other.cgwInitAddressBook);
    std::swap(cgwAddressBookError, other.cgwAddressBookError);
    std::swap(module_, other.module_);
}

std::string GatewayBinder::addressBookError() const {
    const char* text = cgwAddressBookError ? cgwAddressBookError() : nullptr;
    return text ? text : "";
}

void GatewayBinder::clear() {
    cgwGetCaps = nullptr;
    cgwGetInfo = nullptr;
    cgwLogon = nullptr;
    cgwLogonEx = nullptr;
    cgwLogoff = nullptr;
    cgwSendMessage = nullptr;
    cgwSendMessageEx = nullptr;
    cgwAddressBook = nullptr;
    cgwInitAddressBook = nullptr;
    cgwAddressBookError = nullptr;
    module_ = nullptr;
}

namespace cgw {

int callTestConnection(const char* gatewayPath, const char* serverUrl) {
    if (!gatewayPath || !*gatewayPath) return 0;
    w32::HMODULE module = w32::LoadLibraryA(gatewayPath);
    if (!module) return 0;
    TestConnection_t test = nullptr;
    int result = 0;
    // Only an answer of exactly 1 counts as success, so 2 or -1 becomes 0. A null URL is passed as
    // an empty text.
    if (lookup(module, kCgwTestConnectionName, test)) result = test(serverUrl ? serverUrl : "") == 1 ? 1 : 0;
    w32::FreeLibrary(module);
    return result;
}

}  // namespace cgw
