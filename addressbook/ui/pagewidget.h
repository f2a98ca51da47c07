// CPagePhoneBook on Qt Widgets: the phone book page (template 107) over the
// display-free bxbook::PhoneBookPage. The widgets only show the model's
// state and pass the user's actions to it; QtPageUi runs its dialogs.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bxbook/phonebookpage.h"
#include "menubutton.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace bxbookui {

// The page's dialogs and questions as Qt dialogs.
class QtPageUi : public bxbook::IPageUi {
public:
    QtPageUi(w32::HMODULE module, QWidget* owner) : module_(module), owner_(owner) {}
    bool editContact(bxbook::EditContactForm& form) override;
    bool chooseGroup(const bxbook::GroupChooser& chooser, std::u16string& group) override;
    bool newPhoneBook(bxbook::NewPhoneBookForm& form, bxbook::PhoneBookFile& store) override;
    bool askYesNo(w32::UINT id) override;
    std::optional<std::u16string> exportFileName() override;
    std::optional<std::u16string> importFileName() override;
    void showError(const std::u16string& text) override;

private:
    w32::HMODULE module_;
    QWidget* owner_;
};

class CPagePhoneBook : public QWidget {
    Q_OBJECT
public:
    CPagePhoneBook(w32::HMODULE module, GatewayBinder* gateway, bool hasParent, QWidget* parent = nullptr);
    ~CPagePhoneBook() override;

    bxbook::PhoneBookPage& model() { return *model_; }
    // The contact list: a view over the page's rows (one model row each).
    QTreeView* list() const { return list_; }
    QComboBox* bookBox() const { return books_; }
    QComboBox* groupBox() const { return groups_; }
    QLineEdit* searchEdit() const { return search_; }
    CMenuButton* menuButton() const { return menu_; }
    // Replaces the dialogs (tests).
    void setUi(bxbook::IPageUi* ui);

    // The sheet's OK: builds the records of the chosen contacts.
    void OnOK() { model_->OnOK(); }
    // Drops the page's menu (the menu button and the context menu).
    void OnMenuButton(std::optional<QPoint> at = std::nullopt);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshCombos();
    void refreshRows();
    void refreshSelection();
    void syncSelectionToModel();
    void command(int id);

    w32::HMODULE module_;
    QtPageUi qtUi_;
    struct ForwardUi;
    std::unique_ptr<ForwardUi> forward_;
    std::unique_ptr<bxbook::PhoneBookPage> model_;
    QComboBox* books_;
    QComboBox* groups_;
    QLineEdit* search_;
    QComboBox* searchColumn_;
    class RowsModel;
    RowsModel* rows_;
    QTreeView* list_;
    CMenuButton* menu_;
    QPushButton* newBook_;
    QPushButton* newContact_;
    QPushButton* edit_;
    QPushButton* delete_;
    bool refreshing_ = false;
    std::vector<std::pair<std::u16string, bool>> shownBooks_;  // name, personal
    std::vector<std::u16string> shownGroups_;
    std::uint64_t shownRevision_ = ~std::uint64_t(0);
};

}  // namespace bxbookui
