// The signature dialog (template 154): edits the signature of the options
// page that opens it. Save stores the trimmed text in the page's signature
// when it changed; changed() tells the page to mark itself modified.
#pragma once

#include <string>

#include "uikit/resdialog.h"

namespace bxformui {

class CSignature : public uikit::CResourceDialog {
    Q_OBJECT
public:
    // pageSignature: the page's signature, shown and updated on Save.
    CSignature(std::u16string& pageSignature, w32::HMODULE module, QWidget* parent);
    bool changed() const { return changed_; }
    // The Save button (1054).
    void OnSave();

private:
    std::u16string& page_;
    bool changed_ = false;
};

}  // namespace bxformui
