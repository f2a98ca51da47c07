// CPagePhoneBook without widgets: the phone book page of bxbook. It finds
// the books of the personal and the shared folder, lists the chosen book's
// contacts (one group or all), sorts and searches them, keeps the selection,
// decides which buttons and menu items are enabled, runs the commands that
// change contacts and books, and builds the recipient records that go to
// the message form on OK. The widgets (addressbook/ui) show its state and
// pass the user's actions in; dialogs and questions go through IPageUi.
//
// Every row keeps its slot index and the contact as it was listed: a
// change, a delete or the hand-over acts on a slot only while it still
// holds that contact, so a slot that another program deleted or reused
// meanwhile is never taken for the row (the page reports it and reloads).
// Failures of the store are reported through IPageUi::showError.
//
// A book is opened by the name it was listed under and must still be the
// file found then: in a folder other users may write, a name that another
// user has since made a link, or put another file under, is refused and
// reported (see PhoneBookFile), also when the books are listed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bxbook/dialogs.h"
#include "bxbook/gatewayloader.h"
#include "bxbook/phonebookfile.h"
#include "cgw/clientgateway.h"
#include "w32/types.h"

namespace bxbook {

// The dialogs and questions of the page; the widgets implement it, tests
// replace it.
class IPageUi {
public:
    virtual ~IPageUi() = default;
    // The contact edit dialog, modal; true on OK (form then holds the texts).
    virtual bool editContact(EditContactForm& form) = 0;
    // The group chooser; true on OK with the chosen group (empty: none).
    virtual bool chooseGroup(const GroupChooser& chooser, std::u16string& group) = 0;
    // The new phone book dialog; its OK calls form.create(store) and the
    // dialog closes with true only when that succeeded.
    virtual bool newPhoneBook(NewPhoneBookForm& form, PhoneBookFile& store) = 0;
    // A question of the resource module (Yes / No, No the default).
    virtual bool askYesNo(w32::UINT stringId) = 0;
    // The save / open dialogs of export and import; nullopt on Cancel.
    virtual std::optional<std::u16string> exportFileName() = 0;
    virtual std::optional<std::u16string> importFileName() = 0;
    // A failure the user should know of.
    virtual void showError(const std::u16string& text) = 0;
};

// Texts of the resource module by number (empty when missing).
using TextSource = std::function<std::u16string(w32::UINT id)>;

struct PhoneBookItem {
    std::u16string name;  // display name
    std::u16string path;
    BookIdentity listed;  // the file found when it was listed
};

struct ContactRow {
    std::uint32_t index = 0;  // slot
    PhoneBookEntry entry;     // as listed
    bool selected = false;
    std::u16string cell(int column) const;  // 0 first, 1 last, 2 company, 3 fax
};

// Enabled states before the menu drops (items not named stay as the menu has them).
struct MenuStates {
    bool deleteEntries = false;  // 1007
    bool editContact = false;    // 1014
    bool setGroup = false;       // 1015
    bool deleteBook = false;     // 1011
    bool selectAll = false;      // 1008
    bool gatewayBook = false;    // 1006
};

class PhoneBookPage {
public:
    // hasParent: picker mode (a window receives the chosen contacts).
    PhoneBookPage(IPageUi& ui, TextSource texts, GatewayBinder* gateway, bool hasParent);
    ~PhoneBookPage();
    PhoneBookPage(const PhoneBookPage&) = delete;
    PhoneBookPage& operator=(const PhoneBookPage&) = delete;

    // OnInitDialog: folders from the registry (the personal one defaulting
    // to userData()/Phonebks, created and written back), the books of both
    // folders (Default.fpb made in an empty personal folder), the book
    // remembered in bxclient.ini, its contacts, RecipientsFromABOnly.
    void OnInitDialog();

    // Books.
    const std::vector<PhoneBookItem>& books() const { return books_; }
    int currentBook() const { return currentBook_; }
    bool isPersonalBook(int i) const;
    const std::u16string& personalFolder() const { return personalFolder_; }
    const std::u16string& globalFolder() const { return globalFolder_; }
    // Chooses a book (remembered in bxclient.ini) and lists it.
    void OnPhoneBookChanged(int book);
    // Lists the chosen book, with group (first group-box entry beginning
    // with it) or all; false when the book cannot be read (rows stay).
    bool LoadPhoneBook(const std::u16string* group = nullptr);

    // Groups: entry 0 is "all contacts".
    const std::vector<std::u16string>& groups() const { return groups_; }
    int currentGroup() const { return currentGroup_; }
    // Shows one group and selects all of it, or shows all (0).
    void OnGroupChanged(int group);

    // Rows in display order.
    const std::vector<ContactRow>& rows() const { return rows_; }
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return sortAscending_; }
    void OnColumnClick(int column);
    int searchColumn() const { return searchColumn_; }
    const std::u16string& searchText() const { return searchText_; }
    // Selects the rows whose text in the search column begins with the
    // search text (without case); the first of them, or -1. A column that
    // is not shown (width 0) matches nothing.
    int OnSearchChanged(const std::u16string& text, int column);
    void setColumnWidth(int column, int width);
    void setSelected(int row, bool selected);
    void OnSelectAll();
    void OnClearSelection();
    int selectedCount() const;

    // Enabling.
    bool readOnly() const { return readOnly_; }
    bool newContactEnabled() const { return !readOnly_; }                           // 1055
    bool deleteButtonEnabled() const { return !readOnly_ && selectedCount() >= 1; }  // 1056
    bool editButtonEnabled() const { return !readOnly_ && selectedCount() == 1; }    // 1057
    MenuStates menuStates() const;

    // Commands.
    void OnCommand(int command);
    void OnNewContact();
    void OnEditContact();
    void OnDeleteEntries();
    void OnSetGroup();
    void OnNewPhoneBook();
    void OnDeletePhoneBook();
    void OnImport();
    void OnExport();
    // The gateway's address book; the window is the sheet's.
    void OnGatewayAddressBook(w32::HWND sheet = nullptr);
    static std::int32_t GatewayRecipientCallback(const RecipientRecord* record, void* context);

    // The sheet's OK: in picker mode, one record per selected row whose slot
    // still holds the listed contact, in list order.
    void OnOK();
    const std::vector<RecipientRecord>& recipients() const { return recipients_; }
    bool ready() const { return ready_; }

    PhoneBookFile& store() { return store_; }
    // Called whenever rows, groups, books or the selection changed (the
    // widgets redraw).
    std::function<void()> changed;
    // Grows with every change but one of the selection alone: the widgets
    // keep their rows while it stays.
    std::uint64_t rowsRevision() const { return rowsRevision_; }

private:
    std::u16string text(w32::UINT id) const;
    // The reason shown for a failure of the store (or of the system).
    std::u16string systemMessage(w32::DWORD error) const;
    void reportStore(w32::UINT id, const std::u16string& what);
    void addBooksFromFolder(const std::u16string& folder, bool& added);
    void readFolders();
    bool reopenCurrent();
    void appendRow(std::uint32_t index, const PhoneBookEntry& entry);
    void storeGatewayTaken();
    void sortRows();
    void notify();
    void notifySelection();
    std::u16string groupFilter() const;

    IPageUi& ui_;
    TextSource texts_;
    GatewayBinder* gateway_;
    std::optional<GatewayAddressBook> gatewayBook_;
    bool hasParent_;
    PhoneBookFile store_;
    std::u16string personalFolder_, globalFolder_;
    std::vector<PhoneBookItem> books_;
    int currentBook_ = -1;
    std::vector<std::u16string> groups_;
    int currentGroup_ = 0;
    std::vector<ContactRow> rows_;
    int sortColumn_ = 0;
    bool sortAscending_ = true;
    int searchColumn_ = 0;
    int columnWidths_[4] = {100, 100, 120, 100};
    std::u16string searchText_;
    bool readOnly_ = false;
    std::vector<RecipientRecord> recipients_;
    bool ready_ = false;
    std::uint64_t rowsRevision_ = 0;
    // Contacts the gateway's address book handed over, not yet in the book.
    std::vector<PhoneBookEntry> gatewayTaken_;
    bool gatewayFailure_ = false;
    bool inGatewayBook_ = false;
};

// The entry as it reads back after being stored (texts cut as the file
// cuts them), so that a listed row compares equal to its slot.
PhoneBookEntry storedForm(const PhoneBookEntry& entry);

}  // namespace bxbook
