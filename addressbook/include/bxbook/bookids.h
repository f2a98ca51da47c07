// Numbers of the address book program's resources (bxbookres) and of its
// commands and controls.
#pragma once

#include "w32/types.h"

namespace bxbook::ids {

// Strings.
inline constexpr w32::UINT kSheetCaption = 103;
inline constexpr w32::UINT kStandaloneOk = 105;
inline constexpr w32::UINT kAskDeleteBook = 115;
inline constexpr w32::UINT kAskDeleteContacts = 118;
inline constexpr w32::UINT kColumnFirstName = 220;
inline constexpr w32::UINT kColumnLastName = 221;
inline constexpr w32::UINT kColumnCompany = 222;
inline constexpr w32::UINT kColumnFax = 223;
inline constexpr w32::UINT kDefaultBookName = 32773;
inline constexpr w32::UINT kAllContacts = 32774;
inline constexpr w32::UINT kAppTitle = 0xE000;
// Failures the page reports (%s: the path or name, %s: the system's reason).
inline constexpr w32::UINT kErrorAddContact = 4100;
inline constexpr w32::UINT kErrorChangeContact = 4101;
inline constexpr w32::UINT kErrorStaleContact = 4102;
inline constexpr w32::UINT kErrorCreateBook = 4103;
inline constexpr w32::UINT kErrorBookName = 4104;
inline constexpr w32::UINT kErrorDeleteBook = 4105;
inline constexpr w32::UINT kErrorExport = 4106;
inline constexpr w32::UINT kErrorImport = 4107;
inline constexpr w32::UINT kImportSkipped = 4108;  // %d: contacts not added
inline constexpr w32::UINT kErrorOpenBook = 4109;
inline constexpr w32::UINT kErrorGatewayBook = 4114;  // %d: the gateway's result
// The reason (the second %s above) for a book whose header is missing or
// damaged, or that ends inside a contact.
inline constexpr w32::UINT kReasonDamagedBook = 4115;
inline constexpr w32::UINT kExportTitle = 4110;
inline constexpr w32::UINT kImportTitle = 4111;
inline constexpr w32::UINT kExportFilter = 4112;
inline constexpr w32::UINT kImportFilter = 4113;

// Dialogs, menus, icons.
inline constexpr w32::UINT kPageDialog = 107;
inline constexpr w32::UINT kGroupsDialog = 132;
inline constexpr w32::UINT kEditDialog = 136;
inline constexpr w32::UINT kNewBookDialog = 146;
inline constexpr w32::UINT kPageMenu = 154;
inline constexpr w32::UINT kAppIcon = 128;
inline constexpr w32::UINT kPersonalBookIcon = 144;
inline constexpr w32::UINT kOtherBookIcon = 145;
inline constexpr w32::UINT kContactIcon = 159;

}  // namespace bxbook::ids

namespace bxbook::cmd {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kGatewayAddressBook = 1006;
inline constexpr int kDeleteEntries = 1007;
inline constexpr int kSelectAll = 1008;
inline constexpr int kNewPhoneBook = 1010;
inline constexpr int kDeletePhoneBook = 1011;
inline constexpr int kNewContact = 1012;
inline constexpr int kClearSelection = 1013;
inline constexpr int kEditContact = 1014;
inline constexpr int kSetGroup = 1015;
inline constexpr int kMenuButton = 1037;
inline constexpr int kNewPhoneBookButton = 1054;
inline constexpr int kNewContactButton = 1055;
inline constexpr int kDeleteButton = 1056;
inline constexpr int kEditButton = 1057;
inline constexpr int kImport = 32790;
inline constexpr int kExport = 32791;
inline constexpr int kHelp = 57670;

}  // namespace bxbook::cmd

namespace bxbook::ctl {

inline constexpr int kBookBox = 1000;
inline constexpr int kGroupBox = 1003;
inline constexpr int kGroupCombo = 1014;  // in the group chooser
inline constexpr int kFirstName = 1020;
inline constexpr int kLastName = 1021;
inline constexpr int kDepartment = 1022;
inline constexpr int kEmail = 1023;
inline constexpr int kVoice = 1024;
inline constexpr int kBookName = 1029;
inline constexpr int kPersonalRadio = 1030;
inline constexpr int kGlobalRadio = 1031;
inline constexpr int kSearchText = 1033;
inline constexpr int kFax = 1038;
inline constexpr int kCompany = 1043;
inline constexpr int kContactList = 1052;
inline constexpr int kSearchColumn = 1053;

}  // namespace bxbook::ctl
