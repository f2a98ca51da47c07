// GatewayBinder: one loaded client gateway, for every host. It loads the
// module by its path (w32::LoadLibrary: absolute paths, never the library
// search path), binds the nine entry points by name and refuses a module
// that lacks any of them, even one the host would never call: the module is
// unloaded again and the binder stays empty.
//
// The entry points are public members in binding order and are called
// directly; they are valid only while loaded() is true. A binder is used by
// one thread.
#pragma once

#include <functional>
#include <string>

#include "cgw/clientgateway.h"

class GatewayBinder {
public:
    cgwGetCaps_t cgwGetCaps = nullptr;
    cgwGetInfo_t cgwGetInfo = nullptr;
    cgwLogon_t cgwLogon = nullptr;
    cgwLogonEx_t cgwLogonEx = nullptr;
    cgwLogoff_t cgwLogoff = nullptr;
    cgwSendMessage_t cgwSendMessage = nullptr;
    cgwSendMessageEx_t cgwSendMessageEx = nullptr;
    cgwAddressBook_t cgwAddressBook = nullptr;
    cgwInitAddressBook_t cgwInitAddressBook = nullptr;
    // Optional: null when the gateway does not export it.
    cgwAddressBookError_t cgwAddressBookError = nullptr;

    // Shown by the wide load when the module fails with ERROR_GEN_FAILURE
    // (31): caption and text of a warning box without owner.
    using LoadWarning = std::function<void(const std::u16string& caption, const std::u16string& text)>;

    GatewayBinder() = default;
    ~GatewayBinder() { Unload(); }
    GatewayBinder(const GatewayBinder&) = delete;
    GatewayBinder& operator=(const GatewayBinder&) = delete;

    // The form's load (8-bit path in the ANSI code page). 1 when loaded with
    // all nine entry points, else 0 with nothing loaded. A loaded binder is
    // unloaded first.
    int Load(const char* path);
    // The address book program's and the automation server's load (wide
    // path). As above; a load failing with error 31 first calls `warning`.
    int Load(const char16_t* path, const LoadWarning& warning = {});
    // Frees the module when one is loaded; always 1.
    int Unload();

    bool loaded() const { return module_ != nullptr; }
    // Exchanges the loaded modules and entry points of two binders.
    void swap(GatewayBinder& other) noexcept;
    w32::HMODULE module() const { return module_; }
    // Why the last cgwAddressBook failed, as the gateway tells it; empty
    // when it does not.
    std::string addressBookError() const;

    // The warning of a wide load failing with error 31.
    static const char16_t* const kLoadWarningCaption;
    static const char16_t* const kLoadWarningText;

private:
    int bind(w32::HMODULE module);
    void clear();

    w32::HMODULE module_ = nullptr;
};

namespace cgw {

// Loads the gateway file, calls its optional TestConnection export with the
// server URL and frees it again: 1 when the call answered 1; 0 when the file
// does not load, has no such export or the call answered 0.
int callTestConnection(const char* gatewayPath, const char* serverUrl);

}  // namespace cgw
