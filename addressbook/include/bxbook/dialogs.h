// The rules of the address book program's three dialogs, without widgets:
// the contact edit dialog (template 136), the group chooser (132) and the
// new phone book dialog (146). The widgets show these objects' texts and ask
// them whether OK may be pressed.
#pragma once

#include <string>
#include <vector>

#include "bxbook/phonebookfile.h"
#include "w32/types.h"

namespace bxbook {

// The contact edit dialog: seven texts, one per edit control.
struct EditContactForm {
    std::u16string firstName;   // 1020
    std::u16string lastName;    // 1021
    std::u16string company;     // 1043
    std::u16string department;  // 1022
    std::u16string email;       // 1023
    std::u16string faxNumber;   // 1038
    std::u16string voiceNumber; // 1024

    // Wide fields as they are, the 8-bit ones from the ANSI code page.
    void LoadEntry(const PhoneBookEntry& entry);
    // Back into the entry, each cut on a character boundary: names and the
    // department at 63 characters, the company at 255, the 8-bit fields at
    // 63 bytes in the ANSI code page. The group and the flag stay.
    void StoreEntry(PhoneBookEntry& entry) const;
    // OK is allowed when the fax number holds a digit, first or last name
    // is not blank, and the e-mail address is blank or holds exactly one
    // '@' that is neither its first nor its last character (after trimming).
    bool canConfirm() const;
    // Whether a typed character reaches the fax number field (letters do not).
    static bool acceptFaxCharacter(char16_t c);
};

// The group chooser: line 0 (string 32774, no group), then each group of
// the current book in the order met, once without regard to case.
class GroupChooser {
public:
    // Lists the current book; false when it cannot be read.
    bool build(PhoneBookFile& book, const std::u16string& firstLine);
    const std::vector<std::u16string>& lines() const { return lines_; }
    // OK is allowed when the typed text is not blank.
    static bool canConfirm(const std::u16string& text);
    // The group chosen: empty for line 0, else the text without surrounding
    // white space.
    static std::u16string result(const std::u16string& text, int selectedLine);

private:
    std::vector<std::u16string> lines_;
};

// The new phone book dialog. The page sets the folders; OK runs create().
class NewPhoneBookForm {
public:
    std::u16string name;   // 1029
    int folderChoice = 0;  // 0 personal (1030), 1 global (1031)
    bool globalAllowed = false;
    std::u16string personalFolder;
    std::u16string globalFolder;

    // OK is allowed when the name is not blank.
    bool canConfirm() const;
    // The file name part: trimmed, cut to 63 characters. Empty when it
    // could leave its folder or name no file ('/', '\\', "..", control
    // characters, < > : " | ? *).
    std::u16string fileNamePart() const;
    // Creates the book exclusively under a name not taken yet (base name
    // with 1, 2, ... appended), with the name as typed as its display name.
    // On success resultName / resultPath are set and the store's current
    // book is the new one. On failure errorText() says why (the store's
    // error, or ERROR_INVALID_NAME for a refused name or an empty folder).
    bool create(PhoneBookFile& store);
    const std::u16string& resultName() const { return resultName_; }
    const std::u16string& resultPath() const { return resultPath_; }
    w32::DWORD error() const { return error_; }

private:
    std::u16string resultName_;
    std::u16string resultPath_;
    w32::DWORD error_ = 0;
};

// White space removed at both ends (the C library's white-space test).
std::u16string trimmedText(std::u16string_view text);

}  // namespace bxbook
