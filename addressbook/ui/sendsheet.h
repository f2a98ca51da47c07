// CSendSheet: the program's one modal sheet, holding the phone book page.
// With a parent window (picker mode) OK builds the records for the form;
// without one the OK button reads string 105 and only closes the sheet.
#pragma once

#include <QDialog>

#include "cgw/gatewaybinder.h"
#include "w32/types.h"

class QPushButton;

namespace bxbookui {

class CPagePhoneBook;

class CSendSheet : public QDialog {
    Q_OBJECT
public:
    CSendSheet(w32::HMODULE module, GatewayBinder* gateway, bool hasParent, QWidget* parent = nullptr);

    CPagePhoneBook* page() const { return page_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void help();

    CPagePhoneBook* page_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace bxbookui
