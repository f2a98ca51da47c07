// The bridge from a gateway plug-in to the contact-source module bxaddrbk.so
// beside it: bound when the gateway is loaded (both entry points, or
// nothing; the module's BXABLastError as well when it has one), and the conversion of each chosen contact into the host's
// recipient record. One binding per plug-in (each links its own copy).
#pragma once

#include <string>

#include "bxaddrbk.h"
#include "cgw/clientgateway.h"

namespace cgw {

// Loads the module at path and looks up its two entry points; unloads it
// again unless both are there. True when bound.
bool bindAddressBook(const std::string& path);
// Binds "bxaddrbk.so" from the folder of the module that contains
// `addressInModule` (the plug-in passes one of its own functions), as the
// plug-in does when it is loaded.
bool bindAddressBookBesideModule(const void* addressInModule);
void unbindAddressBook();
bool addressBookBound();

// Capability 5: BXABCheckMapi's answer, 0 when not bound.
std::int32_t addressBookCheck();
// cgwAddressBook: a null callback gives CGW_E_NOCALLBACK, no binding CGW_OK
// without a picker. The picker's caption is string `captionId` of the host
// program's own texts, else "Select Outlook contacts...".
std::int32_t showAddressBook(w32::HWND parent, void* context, RecipientCallback callback, std::int32_t mobile,
                             w32::UINT captionId);

// cgwAddressBookError: why the calling thread's last showAddressBook gave
// CGW_E_ADDRESSBOOK, as the module told it; empty after any other result.
const char* addressBookError();

// One contact into a zero-filled record, each text cut to its field (never
// inside a character). False when the fax number is missing or blank: the
// contact does not reach the host.
bool fillRecipient(const MapiRecipientRecord& contact, RecipientRecord& record);

}  // namespace cgw
