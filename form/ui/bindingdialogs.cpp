/*
 * Opens the options sheet and the sender e-mail dialog modally on the attached core; with no core
 * attached, nothing opens.
 */
#include "bindingdialogs.h"

#include "bxform/formcore.h"
#include "optionsheet.h"
#include "senderemaildialog.h"

namespace bxformui {

void QtBindingDialogs::showOptionsSheet(Sheet sheet) {
    if (!core_) return;
    CFaxOptPropSheet dialog(*core_, parent_);
    if (sheet == Sheet::OnlineConnection) dialog.SetupOnlinePages();
    else dialog.SetupPages(true);
    // A sheet left without pages is not shown.
    if (dialog.pageKinds().empty()) return;
    dialog.exec();
}

bool QtBindingDialogs::showSenderEmailDialog() {
    if (!core_) return false;
    CEnterEmailAddressDlg dialog(*core_, parent_);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace bxformui
