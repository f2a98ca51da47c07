// bxaddrbk: the mail client's contacts as a source of recipients for the
// client gateways, which load this module from their own folder and look up
// its two entry points by name.
//
// On Linux the contacts come from vCard files or a folder of them, and from
// an LDAP directory, named by settings of the current user (see
// docs/MAPIBOOK.md); the picker is a Qt dialog.
#pragma once

#include <cstdint>

#include "w32/types.h"

// One chosen person, handed to the callback. Every text pointer is null when
// the contact has no such value. The record and its texts belong to
// bxaddrbk and are valid only until the callback returns.
struct MapiRecipientRecord {
    std::uint32_t size;           // sizeof(MapiRecipientRecord)
    const w32::WCHAR* givenName;  // UTF-16
    const w32::WCHAR* surname;
    const w32::WCHAR* company;
    const w32::WCHAR* department;
    const char* voiceNumber;  // ANSI code page
    const char* faxNumber;    // the mobile number with the mobile switch on
    const char* email;        // only an SMTP address
};

// Nonzero: go on with the next person; 0: stop the selection.
using MapiRecipientCallback = int (*)(const MapiRecipientRecord* record, void* context);

// Results of BXABSelectRec.
inline constexpr int BXAB_OK = 0;          // delivered, cancelled or nothing chosen
inline constexpr int BXAB_E_FAILED = -2;   // the source, the dialog or a person could not be read
inline constexpr int BXAB_E_STOPPED = -3;  // the callback answered 0
inline constexpr int BXAB_E_NOCALLBACK = -4;

extern "C" {
// 1 when a configured contact source can be read, else 0. No network I/O.
int BXABCheckMapi();
// Shows the picker with the caption (ANSI), calls the callback once per
// chosen person and per member of a chosen group, in order. parent is the
// caller's window id; mobile nonzero puts the mobile number in the fax field.
int BXABSelectRec(w32::UINT_PTR parent, const char* caption, MapiRecipientCallback callback, void* context,
                  int mobile);
// Why the calling thread's last BXABSelectRec gave -2 (UTF-8, one line per
// source, such as "ldaps://dir.example.org: timed out after 10 s"); empty
// after any other result. Valid until the thread's next BXABSelectRec.
const char* BXABLastError();
}

using BXABCheckMapi_fn = int (*)();
using BXABSelectRec_fn = int (*)(w32::UINT_PTR, const char*, MapiRecipientCallback, void*, int);
using BXABLastError_fn = const char* (*)();
