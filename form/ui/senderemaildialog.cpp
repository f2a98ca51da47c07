/*
 * Asks for the sender's e-mail address, starting from the one in the core's data. Both buttons
 * lead to the overridden accept and reject, each of which may leave the dialog open. The core's
 * data and settings are touched only after the address passes validation.
 */
#include "senderemaildialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "bxform/connectionpages.h"
#include "w32/window.h"

namespace bxformui {
namespace {
constexpr w32::UINT kAddressRefused = 2607;
constexpr w32::UINT kCloseWithout = 2608;  // %s, %s: the product's title
const w32::HWND kDialogOwner = w32::hwndFromId(1);
}  // namespace

CEnterEmailAddressDlg::CEnterEmailAddressDlg(bxform::CFormCore& core, QWidget* parent)
    : QDialog(parent), core_(core) {
    setObjectName("dialog155");
    setWindowTitle(QString::fromStdU16String(
        core_.resources.text(core_.sms() ? bxform::ids::kSmsCaption : bxform::ids::kFaxCaption)));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edit_ = new QLineEdit(this);
    edit_->setObjectName("c1062");
    form->addRow(QStringLiteral("Your e-mail address:"), edit_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEnterEmailAddressDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEnterEmailAddressDlg::reject);
    address_ = core_.data.senderEmail;
    edit_->setText(QString::fromStdU16String(address_));
}

// address_ takes the text before the check, so after a refusal address() returns the refused text
// while core_.data keeps its former sender.
void CEnterEmailAddressDlg::accept() {
    address_ = edit_->text().toStdU16String();
    if (!bxform::validSenderAddress(address_)) {
        // The message box takes the focus, so the widget that had it is remembered and gets it
        // back; it may be null.
        QWidget* had = focusWidget();
        core_.shared->MessageBoxFromId(kAddressRefused, 0, bxform::MB_ICONWARNING, 0, kDialogOwner, nullptr);
        if (had) had->setFocus();
        return;
    }
    core_.data.senderEmail = address_;  // as typed: no trimming
    core_.settings->SetSMTPRegInfo(0);
    QDialog::accept();
}

// QDialog also calls this for Escape and the close box. An answer other than Yes leaves the dialog
// open with the typed text intact.
void CEnterEmailAddressDlg::reject() {
    const std::u16string title =
        core_.resources.text(core_.sms() ? bxform::ids::kSmsCaption : bxform::ids::kFaxCaption);
    const std::u16string text = core_.resources.format(kCloseWithout, title.c_str(), title.c_str());
    if (core_.shared->MessageBoxText(text, 0, bxform::MB_ICONWARNING, 1, kDialogOwner, nullptr) == bxform::IDYES)
        QDialog::reject();
}

}  // namespace bxformui
