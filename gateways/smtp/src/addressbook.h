// The bridge to the contact-source module bxaddrbk.so beside the gateway:
// bound when the gateway is loaded (both entry points, or nothing), and the
// conversion of each chosen contact into the host's recipient record.
#pragma once

#include <string>

#include "bxaddrbk.h"
#include "cgw/clientgateway.h"

namespace bxsmtpgw {

// Loads the module at path and looks up its two entry points; unloads it
// again unless both are there. True when bound.
bool bindAddressBook(const std::string& path);
void unbindAddressBook();
bool addressBookBound();

// Capability 5: BXABCheckMapi's answer, 0 when not bound.
std::int32_t addressBookCheck();
// cgwAddressBook with the kept mobile switch; the picker's title is the
// host's string captionId, else "Select Outlook contacts...".
std::int32_t showAddressBook(w32::HWND parent, void* context, RecipientCallback callback, std::int32_t mobile,
                             int captionId = 1000);

// One contact into a zero-filled record, each text cut to its field (never
// inside a character). False when the fax number is missing or blank: the
// contact does not reach the host.
bool fillRecipient(const MapiRecipientRecord& contact, RecipientRecord& record);

}  // namespace bxsmtpgw
