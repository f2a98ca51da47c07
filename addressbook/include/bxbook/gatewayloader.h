// The client gateway of the address book program: which plug-in to load and
// loading it through the shared GatewayBinder. The path comes from
// bxclient.ini [Options] ClientGateway (up to 510 characters); without one,
// the first "*.cgw" in the program's folder in name order (the folder
// listing's order, without regard to case). The program uses only the
// gateway's address book (capability 5, asked once per process).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cgw/gatewaybinder.h"

namespace bxbook {

// The gateway's path, empty when none is configured or found.
std::u16string clientGatewayPath(const std::u16string& programFolder);
// Loads it with the binder's wide load; a module failing with error 31
// shows `warning`. False (binder empty) when the path is empty or the load
// fails.
bool loadClientGateway(GatewayBinder& binder, const std::u16string& path, const GatewayBinder::LoadWarning& warning);

// The gateway's address book as the page uses it: the capability asked
// once and kept.
class GatewayAddressBook {
public:
    explicit GatewayAddressBook(GatewayBinder& binder) : binder_(binder) {}
    bool loaded() const { return binder_.loaded(); }
    // Asks cgwGetCaps(5) the first time only.
    bool available();
    // cgwAddressBook(parent, context, callback) when available, and its
    // result; nothing when it was not called.
    std::optional<std::int32_t> show(w32::HWND parent, void* context, RecipientCallback callback);
    // Why the last show failed, as the gateway tells it (UTF-8); empty when
    // it does not.
    std::string failure() const { return binder_.addressBookError(); }

private:
    GatewayBinder& binder_;
    int answer_ = -1;
};

}  // namespace bxbook
