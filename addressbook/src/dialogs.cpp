/*
 * Holds the logic of the address book's dialogs apart from their widgets: moving a contact between
 * its record and the edit texts, collecting the groups of a book, and naming and creating a new
 * book file. The canConfirm methods decide whether the current input is acceptable, judging
 * trimmed texts so that blanks alone do not count as input. NewPhoneBookForm keeps the outcome of
 * create in its error and result members.
 */
#include "bxbook/dialogs.h"

#include "bxbook/nocase.h"
#include "bxbook/storedtext.h"
#include "ulvhlps/filehelpers.h"
#include "w32/error.h"
#include "w32/text.h"

namespace bxbook {

std::u16string trimmedText(std::u16string_view s) {
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::u16string(s);
}

void EditContactForm::LoadEntry(const PhoneBookEntry& e) {
    firstName = fieldText(e.firstName);
    lastName = fieldText(e.lastName);
    company = fieldText(e.company);
    department = fieldText(e.department);
    email = w32::text::toWide(fieldText(e.email), w32::CP_ACP);
    faxNumber = w32::text::toWide(fieldText(e.faxNumber), w32::CP_ACP);
    voiceNumber = w32::text::toWide(fieldText(e.voiceNumber), w32::CP_ACP);
}

// Cuts each text to its field. The group is not among the texts, so e keeps the one it has.
void EditContactForm::StoreEntry(PhoneBookEntry& e) const {
    setWide(e.firstName, firstName, 63);
    setWide(e.lastName, lastName, 63);
    setWide(e.company, company, 255);
    setWide(e.department, department, 63);
    setAnsi(e.email, w32::text::fromWide(email, w32::CP_ACP), 63);
    setAnsi(e.faxNumber, w32::text::fromWide(faxNumber, w32::CP_ACP), 63);
    setAnsi(e.voiceNumber, w32::text::fromWide(voiceNumber, w32::CP_ACP), 63);
}

// Needs a digit in the fax number and a first or last name. The e-mail may be empty; otherwise it
// needs exactly one '@' that is neither first nor last: "a@b" passes, "a@" does not.
bool EditContactForm::canConfirm() const {
    bool digit = false;
    for (char16_t c : faxNumber) digit = digit || (c >= u'0' && c <= u'9');
    if (!digit) return false;
    if (trimmedText(firstName).empty() && trimmedText(lastName).empty()) return false;
    const std::u16string mail = trimmedText(email);
    if (mail.empty()) return true;
    std::size_t at = mail.find(u'@');
    return at != std::u16string::npos && mail.find(u'@', at + 1) == std::u16string::npos && at != 0 &&
           at != mail.size() - 1;
}

// Refuses ASCII letters alone; digits, blanks and signs such as '+' pass.
bool EditContactForm::acceptFaxCharacter(char16_t c) { return !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')); }

bool GroupChooser::build(PhoneBookFile& book, const std::u16string& firstLine) {
    lines_.assign(1, firstLine);
    return book.List([&](std::uint32_t, const PhoneBookEntry& e) {
        std::u16string g = fieldText(e.group);
        if (g.empty()) return;
        // Starts at 1, so a group spelled like the first line is still listed. Groups differing in
        // case share one line, in the spelling met first.
        for (std::size_t i = 1; i < lines_.size(); ++i)
            if (equalNoCase(lines_[i], g)) return;
        lines_.push_back(g);
    });
}

bool GroupChooser::canConfirm(const std::u16string& text) { return !trimmedText(text).empty(); }

std::u16string GroupChooser::result(const std::u16string& text, int selectedLine) {
    if (selectedLine == 0) return {};
    return trimmedText(text);
}

bool NewPhoneBookForm::canConfirm() const { return !trimmedText(name).empty(); }

// An empty result means the name cannot be used: "..", path separators, wildcards and control
// characters are refused, so the book stays inside the chosen folder.
std::u16string NewPhoneBookForm::fileNamePart() const {
    std::u16string part(cutWide(trimmedText(name), 63));
    if (part.empty() || part.find(u"..") != std::u16string::npos) return {};
    for (char16_t c : part)
        if (c < 0x20 || std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return {};
    return part;
}

bool NewPhoneBookForm::create(PhoneBookFile& store) {
    const std::u16string part = fileNamePart();
    std::u16string folder = (folderChoice == 1 && globalAllowed) ? globalFolder : personalFolder;
    if (part.empty() || folder.empty()) {
        error_ = w32::ERROR_INVALID_NAME;
        return false;
    }
    if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
    std::u16string path = folder + part;
    // Both "Sales" and "Sales." become "Sales.fpb".
    if (path.back() != u'.') path += u'.';
    path += u"fpb";
    // Another program may take the name between the look and the create.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Each attempt starts again from the plain path, so suffixes do not pile up.
        std::u16string unique = path;
        // The unique name is written in place, so the buffer gets spare room here and is cut back
        // to the terminator afterwards.
        unique.resize(kMaxPathChars + 64, u'\0');
        if (!ulvhlps::hlp_files::makefilenameuniquew(unique.data(), static_cast<int>(unique.size()), 1)) {
            error_ = w32::ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        unique.resize(w32::text::length(unique.c_str()));
        // The book gets the name as typed; the cut and checked form serves for the file alone.
        if (store.Create(unique, name)) {
            resultPath_ = unique;
            resultName_ = store.DisplayName();
            return true;
        }
        error_ = store.lastError();
        // Another attempt helps only against a name taken meanwhile; other errors end the loop at
        // once.
        if (error_ != w32::ERROR_FILE_EXISTS) return false;
    }
    return false;
}

}  // namespace bxbook
