// Hand-overs with the address books: the gateway's address book (a modal
// picker inside cgwAddressBook, contacts through a callback) and the
// address book program bxbook (started with the main window's id, contacts
// sent back one WM_COPYDATA each while the form runs). Both end in the To
// or Cc list, by the target list in force when a contact arrives.
#pragma once

#include <string>

#include "bxform/recipients.h"
#include "bxform/sharedfuncs.h"
#include "cgw/gatewaybinder.h"
#include "w32/window.h"

namespace bxform {

// dwData of the WM_COPYDATA messages the main window understands.
inline constexpr w32::ULONG_PTR kCopyDataRecipient = 0x10246901;
inline constexpr w32::ULONG_PTR kCopyDataClose = 0x10246902;

class CAddressBookHandover {
public:
    // mainWindow: the form's window id (owner of the boxes, the window the
    // address book program sends to); sms: the form's mode.
    CAddressBookHandover(CRecipientLists& lists, CSharedFuncs& shared, int sms, w32::HWND mainWindow)
        : lists_(lists), shared_(shared), sms_(sms), window_(mainWindow) {}

    // Where chosen contacts go; the To and Cc buttons and list menus set it.
    TargetList target = TargetList::To;

    // The gateway's address book. addressBookUsable is cleared when the
    // gateway throws.
    void OnAdrAddbook(GatewayBinder& gateway, int& addressBookUsable);
    // The callback handed to cgwAddressBook; context is this object.
    static std::int32_t AddressBookCallback(const RecipientRecord* record, void* context);

    // Whether the address book program lies in the program folder.
    bool personalAddressBookAvailable() const;
    // Starts it with " -parenthwnd:<window id>"; 1 when it started.
    int OnAdrPeraddbook();

    enum class CopyDataResult { Ignored, Added, NotAdded, Duplicate, Close };
    // A WM_COPYDATA to the main window (its data valid only during the
    // call): a contact record of exactly 1,092 bytes read field by field, or
    // the request to close. A record whose 8-bit fields are no text in the
    // ANSI code page is refused with the invalid-number message (NotAdded). The window is brought forward first, by the
    // caller, in every case.
    CopyDataResult OnCopyData(const w32::COPYDATASTRUCT* data);

    // The folder of bxbook (default: the running program's).
    void setProgramFolder(const std::string& folder) { programFolder_ = folder; }

private:
    void addFromGateway(const RecipientRecord& record);

    CRecipientLists& lists_;
    CSharedFuncs& shared_;
    int sms_;
    w32::HWND window_;
    std::string programFolder_;
};

// The seven fields of a recipient record as a recipient (8-bit fields taken
// through the ANSI code page; a lone surrogate of a wide field becomes U+FFFD).
CRecipData recipientFromRecord(const RecipientRecord& record);

}  // namespace bxform
