// The recipient dialog's decisions: its caption and number label, when OK
// may be pressed, and what OK does with the seven fields (refuse with a
// text and stay open, or store the recipient and close).
#pragma once

#include <string>

#include "bxform/formresources.h"
#include "bxform/recipients.h"

namespace bxform {

enum class RecipientDialogType { Edit = 1, Add = 2 };

struct RecipientDialogOutcome {
    bool close = false;    // the dialog closes (also after a failed save)
    bool saved = false;    // the list changed
    std::u16string message;  // shown with the warning icon; empty: none
};

class CRecipientDialogRules {
public:
    // editIndex: the edited recipient's index in `target`, -1 when adding.
    CRecipientDialogRules(CRecipientLists& lists, const CFormResources& res, int sms, RecipientDialogType type,
                          TargetList target, int editIndex)
        : lists_(lists), res_(res), sms_(sms), type_(type), target_(target), editIndex_(editIndex) {}

    std::u16string caption() const;
    // The number label's text in an SMS form (string 300), empty otherwise.
    std::u16string numberLabel() const;
    // OK is enabled while the number's text (untrimmed) is not empty.
    static bool okEnabled(const std::u16string& number) { return !number.empty(); }
    // The fields the dialog starts with: the edited recipient's, or empty ones.
    CRecipData initialFields() const;
    // OK with the fields as typed (they are trimmed here).
    RecipientDialogOutcome OnOK(CRecipData fields);

    // An e-mail address is valid when it holds "@" and its first "@" is
    // neither its first nor its last character.
    static bool IsValidEmail(const std::u16string& email);

private:
    CRecipientLists& lists_;
    const CFormResources& res_;
    int sms_;
    RecipientDialogType type_;
    TargetList target_;
    int editIndex_;
};

}  // namespace bxform
