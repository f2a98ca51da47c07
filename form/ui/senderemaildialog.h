// CEnterEmailAddressDlg (dialog 155): asks for the user's own e-mail address
// when the binding finds no valid sender. OK stores it with the mail
// settings once its first "@" has characters on both sides; Cancel, Escape
// and the close box ask first (2608) and make the binding fail.
#pragma once

#include <QDialog>

#include "bxform/formcore.h"

class QLineEdit;

namespace bxformui {

class CEnterEmailAddressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEnterEmailAddressDlg(bxform::CFormCore& core, QWidget* parent = nullptr);
    QLineEdit* addressField() const { return edit_; }
    const std::u16string& address() const { return address_; }

    void accept() override;
    void reject() override;

private:
    bxform::CFormCore& core_;
    std::u16string address_;
    QLineEdit* edit_;
};

}  // namespace bxformui
