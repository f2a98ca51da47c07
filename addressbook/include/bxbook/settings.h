// The address book program's settings.
//   HKCU "Software\Ulv Fax & Voice\Brevonix Client\Phone Book"
//        "Personal"  the personal phone book folder (default: the user's
//                    data folder's "Phonebks", created and written back:
//                    the program folder is not writable here)
//        "Global"    the shared phone book folder, optional
//   bxclient.ini [Options] "DefaultPhonebook"   the book chosen last ("***": none)
//   "SOFTWARE\Ulv FAX & VOICE\bxform Options" "RecipientsFromABOnly" (HKCU,
//        else HKLM when the HKCU key lacks the value): 1 = read-only page
//   HKLM "SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config" "language"
#pragma once

#include <optional>
#include <string>

namespace bxbook::settings {

struct Folders {
    std::u16string personal;  // empty when the key can neither be opened nor created
    std::u16string global;    // empty when not configured or not a folder
};
// Reads (and repairs) both folders.
Folders readFolders();
// The default personal folder.
std::u16string defaultPersonalFolder();

std::u16string readDefaultPhonebook();
void writeDefaultPhonebook(const std::u16string& name);

bool readRecipientsFromAbOnly();

// The language value (at most 126 8-bit characters; a longer one counts as
// missing); nullopt when the key or the value is missing.
std::optional<std::string> readLanguage();

}  // namespace bxbook::settings
