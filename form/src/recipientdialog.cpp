/*
 * Holds the rules of the dialog that adds or edits one recipient, without any window code.
 * initialFields supplies what the dialog shows first, and OnOK trims and checks the input, then
 * changes the target list or returns a message. In the outcome, saved says whether the list was
 * changed and close whether the dialog may end.
 */
#include "bxform/recipientdialog.h"

#include "bxform/formtext.h"

namespace bxform {

std::u16string CRecipientDialogRules::caption() const {
    return res_.text(type_ == RecipientDialogType::Edit ? 2700 : 2701);
}

std::u16string CRecipientDialogRules::numberLabel() const { return sms_ ? res_.text(300) : std::u16string(); }

CRecipData CRecipientDialogRules::initialFields() const {
    const auto& l = lists_.list(target_);
    // An index outside the list gives empty fields, and OnOK likewise treats it as a new
    // recipient.
    if (editIndex_ >= 0 && editIndex_ < static_cast<int>(l.size())) return l[editIndex_];
    return {};
}

// Asks merely for something on both sides of the first @: "a@b" passes, "@b" and "a@" do not.
bool CRecipientDialogRules::IsValidEmail(const std::u16string& email) {
    const auto at = email.find(u'@');
    return at != std::u16string::npos && at != 0 && at != email.size() - 1;
}

RecipientDialogOutcome CRecipientDialogRules::OnOK(CRecipData f) {
    // The fields are trimmed in place, so the checks, the comparison for duplicates and the stored
    // entry all use the same text.
    for (auto* field : {&f.firstName, &f.lastName, &f.company, &f.department, &f.email, &f.faxNumber, &f.voiceNumber})
        *field = trimmed(*field);
    RecipientDialogOutcome out;
    const std::u16string word = res_.text(sms_ ? 151 : 150);
    if (f.faxNumber.empty()) {
        out.message = res_.format(2702, word.c_str());
        return out;
    }
    if (!CRecipientLists::CheckFaxNumValidity(f.faxNumber)) {
        out.message = res_.format(2705, word.c_str(), word.c_str());
        return out;
    }
    if (!f.email.empty() && !IsValidEmail(f.email)) {
        out.message = res_.text(2711);
        return out;
    }
    auto& list = lists_.list(target_);
    CRecipData* edited = editIndex_ >= 0 && editIndex_ < static_cast<int>(list.size()) ? &list[editIndex_] : nullptr;
    // With name and number unchanged, CheckRecipExists would find the edited entry itself and
    // refuse it, so this case comes first and updates the remaining fields.
    if (edited && edited->firstName == f.firstName && edited->lastName == f.lastName &&
        edited->faxNumber == f.faxNumber) {
        edited->company = f.company;
        edited->department = f.department;
        edited->email = f.email;
        edited->voiceNumber = f.voiceNumber;
    } else if (lists_.CheckRecipExists(f.firstName, f.lastName, f.faxNumber)) {
        const std::u16string w1 = res_.text(sms_ ? 152 : 150), w2 = res_.text(sms_ ? 151 : 150);
        out.message = res_.format(2703, w1.c_str(), w2.c_str());
        return out;
    } else if (edited) {
        *edited = f;
    } else if (!lists_.add(target_, f)) {
        const std::u16string captionWord = res_.text(sms_ ? 143 : 134), w = res_.text(sms_ ? 152 : 150);
        out.message = res_.format(2704, captionWord.c_str(), w.c_str());
        // Unlike the messages above, this one also closes the dialog, since correcting the input
        // is not expected to help.
        out.close = true;
        return out;
    }
    out.saved = true;
    out.close = true;
    return out;
}

}  // namespace bxform
