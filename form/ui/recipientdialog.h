// The recipient dialog (template 108): adds a recipient to the target list
// or edits one; the rules decide, the dialog shows their texts.
#pragma once

#include "bxform/recipientdialog.h"
#include "bxform/sharedfuncs.h"
#include "uikit/resdialog.h"

namespace bxformui {

class CRecipInfo : public uikit::CResourceDialog {
    Q_OBJECT
public:
    CRecipInfo(bxform::CRecipientDialogRules& rules, bxform::CSharedFuncs& shared, w32::HMODULE module,
               QWidget* parent);
    // True when the list changed.
    bool saved() const { return saved_; }
    // The OK button (1033).
    void OnOK();

private:
    bxform::CRecipientDialogRules& rules_;
    bxform::CSharedFuncs& shared_;
    bool saved_ = false;
};

}  // namespace bxformui
