// The address book program's dialogs on Qt Widgets: the contact edit dialog
// (template 136), the group chooser (132) and the new phone book dialog
// (146). Their rules are bxbook/dialogs.h; captions and labels come from the
// resource module's templates, the controls carry their numbers as object
// names ("c1020", ...).
#pragma once

#include <QDialog>

#include "bxbook/dialogs.h"
#include "w32/types.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace bxbookui {

class CEditDlg : public QDialog {
    Q_OBJECT
public:
    CEditDlg(w32::HMODULE module, bxbook::EditContactForm& form, QWidget* parent = nullptr);
    QPushButton* okButton() const { return ok_; }
    QLineEdit* field(int control) const;

    void accept() override;

private:
    void check();
    void readBack();
    bool eventFilter(QObject* watched, QEvent* event) override;

    bxbook::EditContactForm& form_;
    QLineEdit* first_;
    QLineEdit* last_;
    QLineEdit* company_;
    QLineEdit* department_;
    QLineEdit* email_;
    QLineEdit* fax_;
    QLineEdit* voice_;
    QPushButton* ok_;
};

class CGroups : public QDialog {
    Q_OBJECT
public:
    CGroups(w32::HMODULE module, const bxbook::GroupChooser& chooser, QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }
    QPushButton* okButton() const { return ok_; }
    // The chosen group after OK.
    const std::u16string& group() const { return group_; }

    void accept() override;

private:
    QComboBox* combo_;
    QPushButton* ok_;
    std::u16string group_;
};

class CNewPhonebook : public QDialog {
    Q_OBJECT
public:
    CNewPhonebook(w32::HMODULE module, bxbook::NewPhoneBookForm& form, bxbook::PhoneBookFile& store,
                  QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return name_; }
    QRadioButton* globalButton() const { return global_; }
    QPushButton* okButton() const { return ok_; }
    // The reason of a refused OK (the dialog stays open), shown by the caller's box.
    std::function<void(const std::u16string&)> showError;

    void accept() override;

private:
    w32::HMODULE module_;
    bxbook::NewPhoneBookForm& form_;
    bxbook::PhoneBookFile& store_;
    QLineEdit* name_;
    QRadioButton* personal_;
    QRadioButton* global_;
    QPushButton* ok_;
};

// Caption and control texts of a dialog template of the module.
QString dialogCaption(w32::HMODULE module, int dialog);
QString controlText(w32::HMODULE module, int dialog, int control);
QString labelBefore(w32::HMODULE module, int dialog, int control);
QString resourceString(w32::HMODULE module, w32::UINT id);

}  // namespace bxbookui
