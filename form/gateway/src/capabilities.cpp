/*
 * Answers whether a gateway function is available: 1 for a fixed set, the contact module's own
 * answer for the address book, and 0 for other indexes.
 */
#include "cgw/capabilities.h"

#include "cgw/addressbookbridge.h"
#include "cgw/clientgateway.h"

namespace cgw {

std::int32_t gatewayCapability(std::int32_t index) {
    switch (static_cast<std::uint32_t>(index)) {
        case CGW_CAP_LOGON:
        case CGW_CAP_LOGOFF:
        case CGW_CAP_SENDMESSAGEEX:
        case CGW_CAP_SENDMESSAGEEXTRA:
        case CGW_CAP_BODYFILE:
        case CGW_CAP_RESERVED9:
            return 1;
        case CGW_CAP_ADDRESSBOOK:
            return addressBookCheck();
        default:
            return 0;
    }
}

}  // namespace cgw
