// The phone book page without widgets: books and folders, groups, sorting,
// search, enabling and menu states, commands, read-only refusals and the
// records handed over on OK.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <map>

#include "bxbook/booktexts.h"
#include "bxbook/bookids.h"
#include "bxbook/contactlist.h"
#include "bxbook/phonebookpage.h"
#include "bxbook/settings.h"
#include "bxbook/storedtext.h"
#include "cgw/records.h"
#include "fixtures.h"
#include "otheruser.h"
#include "sandbox.h"
#include "testgateway_client.h"
#include "ulvhlps/resource.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/registry.h"
#include "w32/text.h"

using bxbook::PhoneBookEntry;
using bxbook::PhoneBookFile;
using bxbook::PhoneBookPage;
using bxtest::entry;
using bxtest::u16;
using bxtest::utf8;

namespace {

// Holds the values Personal and Global, the folders of the user's own books and of the shared
// ones; the tests set them under HKEY_CURRENT_USER before a page is built.
constexpr char16_t kPhoneBookKey[] = u"Software\\Ulv Fax & Voice\\Brevonix Client\\Phone Book";
// The same path is used under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, so a test can set the
// two against each other.
constexpr char16_t kFormOptions[] = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options";

// A null name creates the key and stores no value, which lets a test tell "key present, value
// absent" from "value 0". The ASSERT leaves this helper alone when it fails; the calling test goes
// on.
void setDword(w32::HKEY root, const char16_t* key, const char16_t* name, w32::DWORD value) {
    w32::HKEY k = nullptr;
    ASSERT_EQ(w32::RegCreateKeyExW(root, key, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    if (name) w32::RegSetValueExW(k, name, 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&value), 4);
    w32::RegCloseKey(k);
}
// Gives back marker texts instead of failing, so a mismatch in an EXPECT_EQ shows whether the key
// or just the value was absent. The size passed in counts bytes, not characters: 600 UTF-16 units
// are 1200 bytes. The buffer starts zeroed, so a shorter text stored without its terminator still
// ends.
std::u16string getString(const char16_t* name) {
    w32::HKEY k = nullptr;
    if (w32::RegOpenKeyExW(w32::HKEY_CURRENT_USER, kPhoneBookKey, 0, w32::KEY_READ, &k) != 0) return u"<no key>";
    char16_t buffer[600] = {};
    w32::DWORD size = sizeof buffer;
    long rc = w32::RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<w32::BYTE*>(buffer), &size);
    w32::RegCloseKey(k);
    return rc == 0 ? std::u16string(buffer) : u"<none>";
}

// Scripted answers of the dialogs.
struct FakeUi : bxbook::IPageUi {
    // Each function plays the user in one opening of the contact dialog: it fills in the form and
    // returns true for OK or false for Cancel. An empty queue means Cancel. Since an opening uses
    // up one script, a queue that has kept its size proves that no dialog was opened.
    std::deque<std::function<bool(bxbook::EditContactForm&)>> edits;
    // First the answer of the dialog, true for OK, then the group text it hands back.
    std::deque<std::pair<bool, std::u16string>> groups;
    std::deque<std::function<bool(bxbook::NewPhoneBookForm&)>> newBooks;
    std::deque<bool> answers;
    // Left empty, these stand for a file dialog that was cancelled. Unlike the queues they are not
    // used up, so a name stays in force until the test sets another.
    std::optional<std::u16string> exportName, importName;
    // Messages pile up over all pages built on this object; a test that counts them anew has to
    // clear the list first.
    std::vector<std::u16string> errors;
    // The string ids of the questions, noted even when no answer is scripted, so an empty list
    // proves that nothing was asked.
    std::vector<w32::UINT> asked;
    // Copied from the chooser at the latest opening, since the chooser itself is just lent for the
    // call.
    std::vector<std::u16string> chooserLines;

    bool editContact(bxbook::EditContactForm& form) override {
        if (edits.empty()) return false;
        // Taken out of the queue before it runs, so each opening uses one script even when that
        // script returns false.
        auto f = edits.front();
        edits.pop_front();
        return f(form);
    }
    bool chooseGroup(const bxbook::GroupChooser& chooser, std::u16string& group) override {
        chooserLines = chooser.lines();
        if (groups.empty()) return false;
        auto g = groups.front();
        groups.pop_front();
        group = g.second;
        return g.first;
    }
    // A confirmed dialog also creates the book: the script fills in the form, then create() writes
    // the file through the page's store, and its result becomes the dialog's. A script that
    // returns false stops before anything is written.
    bool newPhoneBook(bxbook::NewPhoneBookForm& form, PhoneBookFile& store) override {
        if (newBooks.empty()) return false;
        auto f = newBooks.front();
        newBooks.pop_front();
        if (!f(form)) return false;
        return form.create(store);
    }
    bool askYesNo(w32::UINT id) override {
        asked.push_back(id);
        // No scripted answer counts as No, so a test that forgets one cannot delete anything by
        // accident.
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::u16string> exportFileName() override { return exportName; }
    std::optional<std::u16string> importFileName() override { return importName; }
    void showError(const std::u16string& text) override { errors.push_back(text); }
};

// Gives each test a sandbox with an empty books folder already entered as Personal, the text
// resources and a scripted UI. Tests put books and settings in place first and call page() last,
// because the page reads them while it starts.
class PageTest : public ::testing::Test {
protected:
    PageTest() {
        module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
        // Under the Windows rules a profile file named without a path, as bxclient.ini is here,
        // belongs in the Windows folder, so that folder is made before a test writes a setting.
        w32::folders::makeDirs(w32::folders::windowsFolder());
        folder = box.path("books");
        w32::folders::makeDirs(folder);
        bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Personal", u16(folder));
    }
    // Runs after the test body has ended, so the pages held there are already gone when the text
    // module is freed.
    ~PageTest() override { ulvhlps::res::freemodule(module); }

    // Builds the page and runs OnInitDialog, which lists the books and opens the remembered one.
    // With parent false the page stands alone and hands no recipients over; without a gateway its
    // address book is not offered. Pages made in one test share the same ui, so scripts and errors
    // carry over from one to the next.
    std::unique_ptr<PhoneBookPage> page(bool parent = true, GatewayBinder* gateway = nullptr) {
        auto p = std::make_unique<PhoneBookPage>(ui, bxbook::textsFromModule(module), gateway, parent);
        p->OnInitDialog();
        return p;
    }
    // A book in the personal folder with these contacts.
    void book(const std::string& file, const std::u16string& name, const std::vector<PhoneBookEntry>& entries) {
        // Create returns 1 on success and Add returns the slot it filled, with 0 for failure.
        // Slots count from 1, so in a new book the first entry of the list lands in slot 1, the
        // second in slot 2.
        PhoneBookFile f;
        ASSERT_EQ(f.Create(u16(folder + "/" + file), name), 1);
        for (const auto& e : entries) ASSERT_NE(f.Add(e), 0u);
    }
    // A personal folder of its own holding an empty Default book and the
    // Team book of Ann and Bob, Team remembered as the book chosen last.
    void teamFolder(const std::string& name, std::string& team) {
        // Replaces the fixture's folder too, so later uses of it in the test mean this new one.
        // The second book matters: when Team is refused in a new listing, Default is left to be
        // shown and counted.
        folder = box.path(name);
        w32::folders::makeDirs(folder);
        bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Personal", u16(folder));
        book("Default.fpb", u"Default", {});
        book("Team.fpb", u"Team", {entry("Ann", "Lee", "1"), entry("Bob", "Ng", "2")});
        team = folder + "/Team.fpb";
        w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", u"Team", u"bxclient.ini");
    }
    // Reads one column from top to bottom in the order shown, as UTF-8, so a single comparison
    // checks both the contents and the sorting. With selectedOnly the rows that are not selected
    // are skipped.
    static std::vector<std::string> column(const PhoneBookPage& p, int c, bool selectedOnly = false) {
        std::vector<std::string> out;
        for (const auto& r : p.rows())
            if (!selectedOnly || r.selected) out.push_back(w32::text::utf16ToUtf8(r.cell(c)));
        return out;
    }

    // Declared first and so destroyed last: the other members and everything built on them may use
    // paths inside the sandbox until they are gone.
    ulvtest::Sandbox box;
    w32::HMODULE module = nullptr;
    std::string folder;
    FakeUi ui;
};

}  // namespace

TEST_F(PageTest, DefaultFolderAndBookAreMadeWhenMissing) {
    // No Personal value at all: the user's data folder, written back, with Default.fpb.
    w32::RegDeleteKeyW(w32::HKEY_CURRENT_USER, kPhoneBookKey);
    // Starting the page has side effects here: it makes the folder and the book and writes the
    // chosen path back to the registry, which the checks below read.
    auto p = page();
    const std::string expected = w32::folders::userData() + "/Phonebks";
    EXPECT_EQ(p->personalFolder(), u16(expected));
    EXPECT_EQ(getString(u"Personal"), u16(expected));
    ASSERT_EQ(p->books().size(), 1u);
    EXPECT_EQ(p->books()[0].name, u"Personal Phone Book");
    EXPECT_EQ(p->books()[0].path, u16(expected + "/Default.fpb"));
    EXPECT_TRUE(p->isPersonalBook(0));
    // The new book has no contacts, so its file is just the header.
    EXPECT_EQ(ulvtest::readFile(expected + "/Default.fpb").size(), 324u);
    // A folder that no longer exists is replaced the same way.
    bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Personal", u16(box.path("gone")));
    auto q = page();
    EXPECT_EQ(getString(u"Personal"), u16(expected));
    // Default.fpb is there from the first page, so it is picked up again and no second book is
    // made beside it.
    EXPECT_EQ(q->books().size(), 1u);
}

TEST_F(PageTest, BooksOfBothFoldersAndTheRememberedOne) {
    book("a.fpb", u"Alpha", {entry("Ann", "Lee", "1")});
    book("b.fpb", u"Beta", {entry("Bob", "Ng", "2")});
    // Three bytes cannot hold a header, so this file must not show up in the count of three books
    // below.
    ASSERT_TRUE(ulvtest::writeFile(folder + "/broken.fpb", "FPX"));
    const std::string shared = box.path("shared");
    w32::folders::makeDirs(shared);
    {
        PhoneBookFile f;
        ASSERT_EQ(f.Create(u16(shared + "/team.fpb"), u"Team"), 1);
    }
    bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Global", u16(shared));
    // Matches Beta, which shows that the remembered name may be just the beginning of a book's
    // name and may differ in case.
    w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", u"bet", u"bxclient.ini");
    auto p = page();
    ASSERT_EQ(p->books().size(), 3u);
    // Books of the personal folder come first and those of the global folder after them: Alpha 0,
    // Beta 1, Team 2.
    EXPECT_EQ(p->books()[2].name, u"Team");
    EXPECT_FALSE(p->isPersonalBook(2));
    EXPECT_TRUE(p->isPersonalBook(1));
    EXPECT_EQ(p->currentBook(), 1);
    EXPECT_EQ(column(*p, 0), (std::vector<std::string>{"Bob"}));
    // Choosing a book stores its name at once, without waiting for OK.
    p->OnPhoneBookChanged(2);
    w32::WCHAR value[64] = {};
    w32::GetPrivateProfileStringW(u"Options", u"DefaultPhonebook", u"", value, 64, u"bxclient.ini");
    EXPECT_EQ(std::u16string(value), u"Team");
    // A remembered name that matches no book: entry 0.
    w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", u"Zulu", u"bxclient.ini");
    // A global folder that does not exist is treated as none at all: globalFolder() is empty and
    // just Alpha and Beta remain.
    bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Global", u16(box.path("nothere")));
    auto q = page();
    EXPECT_EQ(q->currentBook(), 0);
    EXPECT_EQ(q->globalFolder(), u"");
    EXPECT_EQ(q->books().size(), 2u);
}

TEST_F(PageTest, GroupsSortAndSearch) {
    // The mixed case in names and groups is deliberate: bob, smyth and SALES would sort or group
    // differently if case counted.
    book("a.fpb", u"A", {entry("Ann", "Smith", "3", "Sales"), entry("bob", "smyth", "1", "SALES"),
                         entry("Cy", "Jones", "2"), entry("Di", "Small", "4", "Ops")});
    auto p = page();
    std::vector<std::string> groups;
    for (const auto& g : p->groups()) groups.push_back(utf8(g.c_str()));
    // Index 0 stands for all contacts. The groups follow in the order they are first met, hence
    // Sales before Ops, and SALES is folded into the spelling met first.
    EXPECT_EQ(groups, (std::vector<std::string>{"(all contacts)", "Sales", "Ops"}));
    // In plain character order bob would come after Di, since small letters follow capitals; here
    // case is ignored.
    EXPECT_EQ(column(*p, 0), (std::vector<std::string>{"Ann", "bob", "Cy", "Di"}));
    // The first click on the sort column flips it; another column keeps the direction.
    p->OnColumnClick(0);
    EXPECT_FALSE(p->sortAscending());
    EXPECT_EQ(column(*p, 0), (std::vector<std::string>{"Di", "Cy", "bob", "Ann"}));
    p->OnColumnClick(3);
    EXPECT_FALSE(p->sortAscending());
    // The clicked column also becomes the one that is searched.
    EXPECT_EQ(p->searchColumn(), 3);
    EXPECT_EQ(column(*p, 3), (std::vector<std::string>{"4", "3", "2", "1"}));
    // Two clicks are needed: the first moves the sort to the last name and keeps it descending,
    // the second flips it to ascending.
    p->OnColumnClick(1);
    p->OnColumnClick(1);
    EXPECT_TRUE(p->sortAscending());
    // Search: the prefix in any case, in the chosen column.
    EXPECT_EQ(p->OnSearchChanged(u"sm", 1), 1);
    // By last name the rows are Jones, Small, Smith, smyth. The search returned 1, the row of its
    // first match, and it selects all the matches, not just that one.
    EXPECT_EQ(column(*p, 1, true), (std::vector<std::string>{"Small", "Smith", "smyth"}));
    p->OnSearchChanged(u"SMI", 1);
    EXPECT_EQ(column(*p, 1, true), (std::vector<std::string>{"Smith"}));
    // An empty text matches nothing rather than everything, so the old selection is dropped.
    p->OnSearchChanged(u"", 1);
    EXPECT_EQ(p->selectedCount(), 0);
    p->setColumnWidth(1, 0);  // a hidden column finds nothing
    EXPECT_EQ(p->OnSearchChanged(u"sm", 1), -1);
    p->setColumnWidth(1, 100);
    // A group shows both spellings and selects them.
    p->OnGroupChanged(1);
    // The argument of OnGroupChanged is an index into groups(), so 1 is Sales. Ann has Sales and
    // bob has SALES, and both belong to it.
    EXPECT_EQ(column(*p, 0, true), (std::vector<std::string>{"Ann", "bob"}));
    EXPECT_EQ(p->rows().size(), 2u);
    // Back to index 0, where the group filter is off and the four contacts return.
    p->OnGroupChanged(0);
    EXPECT_EQ(p->rows().size(), 4u);
}

TEST_F(PageTest, EnablingAndMenuStates) {
    book("a.fpb", u"A", {entry("A", "A", "1"), entry("B", "B", "2")});
    auto p = page();
    // One line for each kind of selection: none, one, several. Deleting and setting a group need
    // at least one contact, while editing needs exactly one, so with two selected del and group
    // are true and edit is false.
    struct Row {
        int selected;
        bool del, edit, group, delButton, editButton;
    } table[] = {{0, false, false, false, false, false}, {1, true, true, true, true, true},
                 {2, true, false, true, true, false}};
    for (const auto& t : table) {
        // Each case starts from an empty selection; otherwise the rows selected by the case before
        // would be counted too.
        p->OnClearSelection();
        for (int i = 0; i < t.selected; ++i) p->setSelected(i, true);
        auto s = p->menuStates();
        EXPECT_EQ(s.deleteEntries, t.del) << t.selected;
        EXPECT_EQ(s.editContact, t.edit) << t.selected;
        EXPECT_EQ(s.setGroup, t.group) << t.selected;
        EXPECT_EQ(p->deleteButtonEnabled(), t.delButton) << t.selected;
        EXPECT_EQ(p->editButtonEnabled(), t.editButton) << t.selected;
        EXPECT_FALSE(s.deleteBook);  // one book
        EXPECT_TRUE(s.selectAll);
        EXPECT_FALSE(s.gatewayBook);
    }
    // Deleting the only book does nothing.
    ui.answers = {true};
    // The page has to stop before it asks: a Yes is waiting in the script, so a question would
    // delete the book.
    p->OnDeletePhoneBook();
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(p->books().size(), 1u);
}

TEST_F(PageTest, ReadOnlyRefusesContactChangesButNotGroupsOrExport) {
    book("a.fpb", u"A", {entry("A", "A", "1")});
    // The HKCU key without the value: HKLM decides.
    setDword(w32::HKEY_CURRENT_USER, kFormOptions, nullptr, 0);
    // The key under HKEY_CURRENT_USER exists but lacks the value, so this one is used. The mere
    // presence of the user's key must not hide it.
    setDword(w32::HKEY_LOCAL_MACHINE, kFormOptions, u"RecipientsFromABOnly", 1);
    auto p = page();
    ASSERT_TRUE(p->readOnly());
    // One script serves both New and Edit below; if either opened its dialog, the queue would
    // shrink and the size check would fail.
    ui.edits = {[](bxbook::EditContactForm& f) { f.firstName = u"X"; f.faxNumber = u"1"; return true; }};
    p->OnNewContact();
    p->setSelected(0, true);
    p->OnEditContact();
    ui.answers = {true};
    p->OnDeleteEntries();
    ui.importName = u16(box.path("in.txt"));
    // The import format has the first name in field 1, the last name in field 2 and the fax number
    // in field 6. The line is valid, so only the read-only state can keep it out.
    ulvtest::writeFile(box.path("in.txt"), "Imp,Orted,,,,5,\r\n");
    p->OnImport();
    EXPECT_EQ(ui.edits.size(), 1u);
    // The delete is turned down before its question, not after a Yes.
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(p->rows().size(), 1u);
    EXPECT_FALSE(p->newContactEnabled());
    // Row 0 is selected, which would enable the button in a page that is not read-only.
    EXPECT_FALSE(p->deleteButtonEnabled());
    // Groups and export still work.
    ui.groups = {{true, u"Team"}};
    p->OnSetGroup();
    // Two entries: the line for all contacts and the new Team.
    EXPECT_EQ(p->groups().size(), 2u);
    ui.exportName = u16(box.path("out.txt"));
    p->OnExport();
    EXPECT_NE(ulvtest::readFile(box.path("out.txt")).find("A,A,,,,1,"), std::string::npos);
    // HKCU's own value wins over HKLM's.
    setDword(w32::HKEY_CURRENT_USER, kFormOptions, u"RecipientsFromABOnly", 0);
    // The setting is checked through a new page, and 0 under HKEY_CURRENT_USER overrides the 1
    // still stored under HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(page()->readOnly());
}

TEST_F(PageTest, ContactCommandsInAndOutOfGroups) {
    book("a.fpb", u"A", {entry("Ann", "Lee", "1", "Sales"), entry("Bob", "Ng", "2", "Sales"), entry("Cy", "Oh", "3")});
    auto p = page();
    // Makes a script that types a valid contact and confirms it just when the form itself would
    // allow it. The pointer it captures is to a string literal, so it stays valid while the script
    // waits in the queue.
    auto typed = [](const char16_t* first) {
        return [first](bxbook::EditContactForm& f) {
            f.firstName = first;
            f.lastName = u"New";
            f.faxNumber = u"+1 (555) 0100";
            return f.canConfirm();
        };
    };
    // A new contact while Sales is shown gets the group; with all shown, none.
    p->OnGroupChanged(1);
    // Dee is added with Sales shown and Eve after the switch to all contacts; the order of the
    // scripts has to follow the order of the two commands.
    ui.edits = {typed(u"Dee"), typed(u"Eve")};
    p->OnNewContact();
    p->OnGroupChanged(0);
    p->OnNewContact();
    PhoneBookFile f;
    // A second handle on the same file, kept open through the test. Later reads through it check
    // what the page really stored, not what its rows claim.
    ASSERT_EQ(f.Open(p->books()[0].path), 1);
    PhoneBookEntry e;
    // The book began with three contacts in slots 1 to 3, so Dee is in slot 4 and Eve in slot 5.
    ASSERT_EQ(f.Read(4, e), 1);
    EXPECT_EQ(utf8(e.firstName), "Dee");
    EXPECT_EQ(utf8(e.group), "Sales");
    ASSERT_EQ(f.Read(5, e), 1);
    EXPECT_EQ(utf8(e.group), "");
    // Edit keeps group and slot.
    p->OnClearSelection();
    // A row's position depends on the sorting, while its index is the slot in the file, so Dee is
    // looked up by slot 4.
    for (int i = 0; i < int(p->rows().size()); ++i)
        if (p->rows()[i].index == 4) p->setSelected(i, true);
    // Changes the company alone. The group is not taken from the form, so it has to survive the
    // write.
    ui.edits = {[](bxbook::EditContactForm& f) { f.company = u"Acme"; return true; }};
    p->OnEditContact();
    ASSERT_EQ(f.Read(4, e), 1);
    EXPECT_EQ(utf8(e.company), "Acme");
    EXPECT_EQ(utf8(e.group), "Sales");
    // Delete with Sales shown removes from the group only.
    p->OnGroupChanged(1);
    // Ann, Bob and Dee; Eve and Cy have no group.
    ASSERT_EQ(p->rows().size(), 3u);
    p->OnClearSelection();
    p->setSelected(0, true);
    // The slot is noted before the delete, because the row disappears from the shown group and
    // position 0 then means another contact.
    const auto removed = p->rows()[0].index;
    ui.answers = {true};
    p->OnDeleteEntries();
    // The question is the same whether the contact leaves the group or the book.
    EXPECT_EQ(ui.asked.back(), bxbook::ids::kAskDeleteContacts);
    EXPECT_EQ(p->rows().size(), 2u);
    ASSERT_EQ(f.Read(removed, e), 1);
    // A flag of 0 means the slot is still in use: the contact stayed in the book and lost just its
    // group.
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(utf8(e.group), "");
    // With all shown, the slots are freed; No changes nothing.
    p->OnGroupChanged(0);
    p->OnSelectAll();
    // The answers are used in order: No for the first delete, Yes for the second.
    ui.answers = {false, true};
    p->OnDeleteEntries();
    // Three contacts from the start and two new ones. Nothing was lost when one was taken out of
    // Sales.
    EXPECT_EQ(p->rows().size(), 5u);
    // Nothing is selected again, so the selection has to outlive the No.
    p->OnDeleteEntries();
    EXPECT_EQ(p->rows().size(), 0u);
    // FindFirst returns 0 when no slot is in use, which shows that the file is empty and not just
    // the list.
    EXPECT_EQ(f.FindFirst(e), 0u);
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PageTest, SetGroupWithTheChooser) {
    book("a.fpb", u"A", {entry("Ann", "Lee", "1", "Sales"), entry("Bob", "Ng", "2", "sales"), entry("Cy", "Oh", "3")});
    auto p = page();
    // Row 2 is Cy, the contact without a group, as the rows are sorted by first name.
    p->setSelected(2, true);
    ui.groups = {{true, u"Ops"}};
    p->OnSetGroup();
    std::vector<std::string> lines;
    for (const auto& l : ui.chooserLines) lines.push_back(utf8(l.c_str()));
    // The chooser shows the groups as they were before the choice. The spellings Sales and sales
    // share one line, and Ops is not there yet.
    EXPECT_EQ(lines, (std::vector<std::string>{"(all contacts)", "Sales"}));
    // All contacts, Sales and Ops.
    EXPECT_EQ(p->groups().size(), 3u);
    // Choosing the first line clears the group.
    p->OnSelectAll();
    ui.groups = {{true, bxbook::GroupChooser::result(u"(all contacts)", 0)}};
    p->OnSetGroup();
    // With no contact left in a group, the list shrinks to the line for all contacts.
    EXPECT_EQ(p->groups().size(), 1u);
    // Blanks around a typed name are cut off, and a name of nothing but blanks cannot be
    // confirmed.
    EXPECT_EQ(bxbook::GroupChooser::result(u"  Team  ", 2), u"Team");
    EXPECT_FALSE(bxbook::GroupChooser::canConfirm(u"  "));
}

TEST_F(PageTest, HandOverOnOkSkipsStaleRows) {
    // Ann has all the fields filled so that each can be checked in the record handed over; the
    // others need just a name and a number.
    book("a.fpb", u"A", {entry("Ann", "Lee", "1", "", "Acme", "a@x.org", "Ops", "11"), entry("Bob", "Ng", "2"),
                         entry("Cy", "Oh", "3"), entry("Di", "Po", "4")});
    auto p = page(true);
    p->OnColumnClick(0);  // descending: Di, Cy, Bob, Ann
    // Rows 0, 2 and 3 are Di, Bob and Ann. Leaving out Cy proves that the selection counts, and
    // the order of the records has to be that of the rows.
    for (int i : {0, 2, 3}) p->setSelected(i, true);
    p->OnOK();
    ASSERT_EQ(p->recipients().size(), 3u);
    EXPECT_TRUE(p->ready());
    EXPECT_EQ(utf8(p->recipients()[0].firstName), "Di");
    EXPECT_EQ(utf8(p->recipients()[1].firstName), "Bob");
    const RecipientRecord& ann = p->recipients()[2];
    EXPECT_EQ(utf8(ann.company), "Acme");
    EXPECT_EQ(utf8(ann.department), "Ops");
    EXPECT_EQ(std::string(ann.email), "a@x.org");
    EXPECT_EQ(std::string(ann.voiceNumber), "11");
    EXPECT_EQ(ann.reserved, 0u);
    // The expected record starts as zeros and gets just the texts. Comparing the encoded forms
    // covers the whole record at once, including parts the checks above do not name.
    RecipientRecord zero{};
    cgw::setField(zero.firstName, std::u16string(u"Ann"));
    cgw::setField(zero.lastName, std::u16string(u"Lee"));
    cgw::setField(zero.company, std::u16string(u"Acme"));
    cgw::setField(zero.department, std::u16string(u"Ops"));
    cgw::setField(zero.email, std::string("a@x.org"));
    cgw::setField(zero.faxNumber, std::string("1"));
    cgw::setField(zero.voiceNumber, std::string("11"));
    EXPECT_EQ(cgw::encodeRecipient(ann), cgw::encodeRecipient(zero));

    // Another program deletes Bob and reuses his slot: he is not handed over.
    PhoneBookFile other;
    // Acts as the other program: it writes to the file directly, so the page's rows still show Bob
    // in slot 2.
    ASSERT_EQ(other.Open(p->books()[0].path), 1);
    ASSERT_EQ(other.Delete(2), 1);
    // Add takes the free slot 2, so Zed now stands where the page believes Bob to be. Looking at
    // the slot number alone would send Zed's fax in Bob's name, so the page has to compare the
    // contact as well.
    ASSERT_EQ(other.Add(entry("Zed", "Zz", "9")), 2u);
    for (int i : {0, 2, 3}) p->setSelected(i, true);
    p->OnOK();
    // Two, not five: each OK builds the list anew instead of adding to the one before.
    ASSERT_EQ(p->recipients().size(), 2u);
    EXPECT_EQ(utf8(p->recipients()[1].firstName), "Ann");

    // Standalone: nothing is built.
    auto s = page(false);
    // Everything is selected, so the empty result comes from the absence of a parent and not from
    // an empty selection.
    s->OnSelectAll();
    s->OnOK();
    EXPECT_TRUE(s->recipients().empty());
    EXPECT_FALSE(s->ready());
}

TEST_F(PageTest, StaleEditAndDeleteAreRefusedAndReported) {
    book("a.fpb", u"A", {entry("Ann", "Lee", "1"), entry("Bob", "Ng", "2")});
    auto p = page();
    PhoneBookFile other;
    ASSERT_EQ(other.Open(p->books()[0].path), 1);
    // Ann is removed from the file while the page still lists her.
    ASSERT_EQ(other.Delete(1), 1);
    // No reload has happened, so row 0 still shows her.
    p->setSelected(0, true);  // Ann
    ui.edits = {[](bxbook::EditContactForm&) { return true; }};
    p->OnEditContact();
    EXPECT_EQ(ui.edits.size(), 1u);  // the dialog never opened
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()), "The contact was changed or removed by another program. The list has been read again.");
    EXPECT_EQ(p->rows().size(), 1u);  // reloaded
    // Ann's old slot 1 is filled again by Cy. The page read its list before this, so it knows just
    // Bob.
    ASSERT_EQ(other.Add(entry("Cy", "Oh", "3")), 1u);
    p->setSelected(0, true);  // Bob
    // Bob's slot is now free as well, and the page's only row is stale once more.
    ASSERT_EQ(other.Delete(2), 1);
    ui.answers = {true};
    p->OnDeleteEntries();
    // The Yes was given, yet the delete is refused and reported like the edit was.
    EXPECT_EQ(ui.errors.size(), 2u);
    PhoneBookEntry e;
    // Cy must be untouched: a delete that missed its target must not hit a neighbour.
    ASSERT_EQ(other.Read(1, e), 1);
    EXPECT_EQ(utf8(e.firstName), "Cy");
    EXPECT_EQ(e.flag, 0);
}

// The team's folder shared with another user (uid 65534): sticky and open to
// all, that user's own (0755), that one reached through a link of the
// user's, or the user's (0755) in a folder all may write, or its group (one
// the user is not in), which that user can put another folder in the place
// of.
enum class TeamFolder { sticky, othersOwn, othersThroughOwnLink, inOpenFolder, inGroupsFolder };
// Adds the kind of folder, read with GetParam(), to the fixture. Each value runs as a test of its
// own with a new sandbox, folder and ui.
class SharedBookPageTest : public PageTest, public ::testing::WithParamInterface<TeamFolder> {};

// The page lists the team's book in a folder shared with another user, who
// then puts a link to the user's private book under its name: the add, the
// import, the delete and the contacts of the gateway's address book meant
// for the team are refused and shown, OK hands nothing over, the private
// book is never touched, the team's list never shows the private
// contacts, and the name is refused when the books are listed anew.
TEST_P(SharedBookPageTest, ALinkPlantedOverASharedBookLeadsNothingIntoThePrivateBook) {
    // Tries out the change of user with a function that does nothing. Where that is not possible
    // the planting step cannot run, so the test is skipped rather than failed.
    if (ulvtest::asOtherUser([] { return 0; }) != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(box.dir().c_str(), 0755), 0);  // the other user reaches the shared folder
    // Ann stands in slot 1 of both books, so that a delete of the team's Ann
    // would find her in the private book too.
    book("Personal.fpb", u"Personal", {entry("Ann", "Lee", "1"), entry("Pat", "Private", "9")});
    const std::string personal = folder + "/Personal.fpb";
    // The folder above is kept apart because two of the cases give the other user rights there
    // instead of in the shared folder itself.
    const std::string above = box.path("above"), shared = above + "/shared", team = shared + "/Team.fpb";
    // The mode given to mkdir is cut down by the process's umask, so the wider modes of the single
    // cases are set with chmod below.
    ASSERT_EQ(::mkdir(above.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    switch (GetParam()) {
        // In a sticky folder a user may rename just the entries he owns. The other user can still
        // move Team.fpb away, because the file is given to him further down.
        case TeamFolder::sticky: ASSERT_EQ(::chmod(shared.c_str(), 01777), 0); break;
        case TeamFolder::othersOwn:
        case TeamFolder::othersThroughOwnLink:
            // The owner of a folder may rename and replace what is in it, even though 0755 lets
            // nobody else write.
            ASSERT_EQ(::chown(shared.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
            break;
        // The shared folder stays closed, but whoever may write in the folder above can rename it
        // as a whole and put another in its place.
        case TeamFolder::inOpenFolder: ASSERT_EQ(::chmod(above.c_str(), 0777), 0); break;
        case TeamFolder::inGroupsFolder:
            // The same road, opened by group rights: the folder above still belongs to root, and
            // the other user gets in through its group.
            ASSERT_EQ(::chown(above.c_str(), 0, ulvtest::kOtherUid), 0);
            ASSERT_EQ(::chmod(above.c_str(), 0775), 0);
            break;
    }
    const bool throughLink = GetParam() == TeamFolder::othersThroughOwnLink;
    // The page knows the book by the path it was listed under, so the messages have to show
    // listedTeam, while the planting works on the real path in team.
    const std::string global = throughLink ? box.path("teamlink") : shared, listedTeam = global + "/Team.fpb";
    if (throughLink) ASSERT_EQ(::symlink(shared.c_str(), global.c_str()), 0);
    {
        PhoneBookFile f;
        ASSERT_EQ(f.Create(u16(team), u"Team"), 1);
        ASSERT_EQ(f.Add(entry("Ann", "Lee", "1")), 1u);
        ASSERT_EQ(f.Add(entry("Tom", "Team", "2")), 2u);
    }
    ASSERT_EQ(::chown(team.c_str(), ulvtest::kOtherUid, ulvtest::kOtherUid), 0);
    bxtest::setString(w32::HKEY_CURRENT_USER, kPhoneBookKey, u"Global", u16(global));
    // Makes Team the book shown at the start; the commands below would otherwise work on the
    // personal book.
    w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", u"Team", u"bxclient.ini");
    testgw::Control control(box);
    control.configure({"caps=5", "contact=Gil|Gray|Acme|Ops|0123|g@x.org|555"});
    GatewayBinder binder;
    ASSERT_EQ(binder.Load(u16(testgw::path()).c_str()), 1);
    auto p = page(true, &binder);
    ASSERT_EQ(p->books().size(), 2u);
    ASSERT_EQ(p->books()[p->currentBook()].name, u"Team");
    // The last names from both team contacts. The same check at the end shows that Private never
    // came into the list.
    EXPECT_EQ(column(*p, 1), (std::vector<std::string>{"Lee", "Team"}));
    ASSERT_TRUE(ui.errors.empty());
    // Taken just before the link is planted, as the state the private book must still have at the
    // end.
    const std::string privateBytes = ulvtest::readFile(personal);
    // The function's result becomes the return value: 0 for done, 1 when something could not be
    // moved aside or made, 2 when the link failed. The ASSERT thus makes sure that the link is
    // really there before the commands run.
    ASSERT_EQ(ulvtest::asOtherUser([&] {
        // Where the rights lie in the folder above, the whole shared folder is exchanged; in the
        // other cases just the book's file is moved aside.
        if (GetParam() == TeamFolder::inOpenFolder || GetParam() == TeamFolder::inGroupsFolder) {
            if (::rename(shared.c_str(), (above + "/shared.old").c_str()) != 0 || ::mkdir(shared.c_str(), 0755) != 0)
                return 1;
        } else if (::rename(team.c_str(), (shared + "/Team.old").c_str()) != 0) {
            return 1;
        }
        // Making a link needs no rights to what it points to. In all the cases it ends up at the
        // path where the page listed the team's book.
        return ::symlink(personal.c_str(), team.c_str()) == 0 ? 0 : 2;
    }),
              0);

    ui.edits = {[](bxbook::EditContactForm& f) {
        f.firstName = u"Nat";
        f.faxNumber = u"5";
        return true;
    }};
    // The order of the commands from here on is the order of the messages checked below: add,
    // import, delete, gateway, and opening the book again.
    p->OnNewContact();
    ASSERT_TRUE(ulvtest::writeFile(box.path("in.txt"), "Cy,Oh,,,,3,\r\n"));
    ui.importName = u16(box.path("in.txt"));
    p->OnImport();
    p->setSelected(0, true);  // Ann
    ui.answers = {true};
    p->OnDeleteEntries();
    p->OnGatewayAddressBook();
    p->setSelected(0, true);  // handed over on OK: nothing of the private book
    // OK hands nothing over and adds no message, which is why five are expected and not six.
    p->OnOK();
    EXPECT_TRUE(p->recipients().empty());
    // Chooses the current book again, which makes the page read it afresh.
    p->OnPhoneBookChanged(p->currentBook());
    const std::string refused = "in a folder other users may write, it is a link, not a plain file, or not the book "
                                "that was listed, so it is not used.";
    // Compared inside EXPECT_TRUE, so a failure prints the note and not two binary files.
    EXPECT_TRUE(ulvtest::readFile(personal) == privateBytes) << "the private book was changed";
    ASSERT_EQ(ui.errors.size(), 5u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()), "The contact Nat could not be added to the phone book: " + refused);
    EXPECT_EQ(utf8(ui.errors[1].c_str()), "The phone book " + listedTeam + " could not be read: " + refused);
    EXPECT_EQ(utf8(ui.errors[2].c_str()), "The contact Team could not be changed: " + refused);
    EXPECT_EQ(utf8(ui.errors[3].c_str()), "The contact Gil Gray could not be added to the phone book: " + refused);
    EXPECT_EQ(utf8(ui.errors[4].c_str()), "The phone book " + listedTeam + " could not be read: " + refused);
    // A refused reading leaves the rows as they were instead of emptying the list or filling it
    // from the link's target.
    EXPECT_EQ(column(*p, 1), (std::vector<std::string>{"Lee", "Team"}));

    ui.errors.clear();
    // A new page lists the folders from the start. Team is still the remembered name, but the book
    // is left out and the personal one is shown.
    auto q = page();
    ASSERT_EQ(q->books().size(), 1u);
    EXPECT_EQ(q->books()[0].name, u"Personal");
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()), "The phone book " + listedTeam + " could not be read: " + refused);
}

// The names replace the plain numbers in the test output. The framework wants them unique and made
// of letters, digits and underscores. A new kind of folder has to be entered in the values and in
// the switch.
INSTANTIATE_TEST_SUITE_P(Folders, SharedBookPageTest,
                         ::testing::Values(TeamFolder::sticky, TeamFolder::othersOwn,
                                           TeamFolder::othersThroughOwnLink, TeamFolder::inOpenFolder,
                                           TeamFolder::inGroupsFolder),
                         [](const ::testing::TestParamInfo<TeamFolder>& info) {
                             switch (info.param) {
                                 case TeamFolder::sticky: return "Sticky";
                                 case TeamFolder::othersOwn: return "AnotherUsers";
                                 case TeamFolder::othersThroughOwnLink: return "AnotherUsersThroughOwnLink";
                                 case TeamFolder::inGroupsFolder: return "InAFolderAGroupMayWrite";
                                 // Stands for inOpenFolder. Another kind without a case of its own
                                 // would land here too and give the same name twice.
                                 default: return "InAFolderAllMayWrite";
                             }
                         });

TEST_F(PageTest, NewAndDeletedPhoneBooks) {
    book("Default.fpb", u"Default", {});
    auto p = page();
    // Returns what canConfirm says, as the OK button would, so a name that is not allowed ends as
    // a cancelled dialog.
    auto named = [](const char16_t* name) {
        return [name](bxbook::NewPhoneBookForm& f) { f.name = name; return f.canConfirm(); };
    };
    // Clients comes three times to force numbered file names, and Sales. ends in a dot that the
    // file name must lose. The last four would leave the folder, use a character with a meaning in
    // paths, or be blank, so they have to be turned down.
    ui.newBooks = {named(u"  Clients  "), named(u"Clients"), named(u"Clients"), named(u"Sales."),
                   named(u"../escape"), named(u"a/b"), named(u"x:y"), named(u"   ")};
    for (int i = 0; i < 8; ++i) p->OnNewPhoneBook();
    std::vector<std::string> files;
    // Cuts off the folder and the slash after it, leaving the bare file name.
    for (const auto& b : p->books()) files.push_back(utf8(b.path.c_str()).substr(folder.size() + 1));
    // Four books made out of eight tries, in the order they were made and not sorted.
    EXPECT_EQ(files, (std::vector<std::string>{"Default.fpb", "Clients.fpb", "Clients1.fpb", "Clients2.fpb",
                                               "Sales.fpb"}));
    EXPECT_EQ(p->books()[1].name, u"  Clients  ");  // the name as typed
    // The last book made is the current one; the four refused names after it changed nothing.
    EXPECT_EQ(p->currentBook(), 4);
    // Seen from the books folder, ../escape would be a file beside that folder, so this is where
    // it would have appeared.
    EXPECT_EQ(ulvtest::readFile(box.path("escape.fpb")), "");

    bxbook::NewPhoneBookForm f;
    f.name = std::u16string(70, u'n');
    // Of 70 characters the file name keeps 63.
    EXPECT_EQ(f.fileNamePart().size(), 63u);
    EXPECT_FALSE(f.globalAllowed);
    f.folderChoice = 1;  // no global folder: the personal one
    f.personalFolder = u16(folder);
    PhoneBookFile store;
    // Creates the book without the page, so the folder now holds six books while the page still
    // lists five.
    ASSERT_TRUE(f.create(store));
    EXPECT_EQ(f.resultPath(), u16(folder + "/" + std::string(63, 'n') + ".fpb"));

    // Deleting asks string 115 and takes the file away.
    ui.answers = {false, true};
    p->OnDeletePhoneBook();
    // The first answer was No.
    EXPECT_EQ(p->books().size(), 5u);
    p->OnDeletePhoneBook();
    EXPECT_EQ(ui.asked, (std::vector<w32::UINT>{115, 115}));
    // The entry is taken out of the page's own list. Reading the folder again would give five,
    // since it also holds the book made without the page.
    EXPECT_EQ(p->books().size(), 4u);
    EXPECT_EQ(p->currentBook(), 0);
    // Sales was the current book, so it is the one whose file has to be gone.
    EXPECT_EQ(w32::GetFileAttributesW(u16(folder + "/Sales.fpb").c_str()), w32::INVALID_FILE_ATTRIBUTES);
}

TEST_F(PageTest, StoreFailuresAreShown) {
    book("a.fpb", u"A", {entry("Ann", "Lee", "1")});
    auto p = page();
    // Set after the page has read the book, so the listing works and just the later write is
    // refused.
    ASSERT_TRUE(w32::SetFileAttributesW(p->books()[0].path.c_str(), w32::FILE_ATTRIBUTE_READONLY));
    ui.edits = {[](bxbook::EditContactForm& f) {
        f.firstName = u"Bo";
        f.faxNumber = u"2";
        return true;
    }};
    p->OnNewContact();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()), "The contact Bo could not be added to the phone book: Access is denied.");
    // No row appears for a contact that did not reach the file.
    EXPECT_EQ(p->rows().size(), 1u);
    // The folder does not exist, so the file cannot be created.
    ui.exportName = u16(box.path("no/such/folder/out.txt"));
    p->OnExport();
    ASSERT_EQ(ui.errors.size(), 2u);
    // rfind with position 0 matches at the very beginning or not at all. Just the start of the
    // message is checked, as the system's reason follows it.
    EXPECT_EQ(utf8(ui.errors[1].c_str()).rfind("The contacts could not be exported to " + box.path("no/such/folder/out.txt"), 0), 0u);
    ui.importName = u16(box.path("missing.txt"));
    p->OnImport();
    ASSERT_EQ(ui.errors.size(), 3u);
    // The import file is readable this time, so the fourth message has to come from writing to the
    // read-only book.
    ASSERT_TRUE(ulvtest::writeFile(box.path("in.txt"), "Cy,Oh,,,,3,\r\n"));
    ui.importName = u16(box.path("in.txt"));
    p->OnImport();
    ASSERT_EQ(ui.errors.size(), 4u);
    EXPECT_EQ(utf8(ui.errors[3].c_str()).rfind("1 contacts of ", 0), 0u);
}

// A book that another program empties, or cuts inside a contact, after the
// page listed it: the add is refused with the page's own reason and the
// book keeps its bytes; listed anew, the book is left out with that reason.
TEST_F(PageTest, ABookEmptiedOrCutInsideAContactIsRefusedAndSaysSo) {
    const std::string reason =
        "the file is not a whole phone book (its header is missing or damaged, or it ends inside a contact).";
    // Gives each round a folder of its own, so a damaged book from one round is not listed in the
    // next.
    int n = 0;
    // Length 0 takes the header away too. The other length keeps the header and the first contact
    // whole and ends 300 bytes into the second, so a check of the header alone would not notice
    // it.
    for (std::uint64_t length : {std::uint64_t(0), bxbook::slotOffset(2) + 300}) {
        SCOPED_TRACE(length);
        std::string team;
        teamFolder("books" + std::to_string(++n), team);
        ui.errors.clear();
        auto p = page();
        // Ensures that the add below goes to Team and not to the empty Default book.
        ASSERT_EQ(p->books()[p->currentBook()].name, u"Team");
        ASSERT_EQ(::truncate(team.c_str(), static_cast<off_t>(length)), 0);
        // Read after the cut, because the damaged state is what must be preserved: the page must
        // neither mend the file nor append to it.
        const std::string before = ulvtest::readFile(team);
        ui.edits = {[](bxbook::EditContactForm& f) {
            f.firstName = u"Nat";
            f.faxNumber = u"5";
            return true;
        }};
        p->OnNewContact();
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(utf8(ui.errors[0].c_str()), "The contact Nat could not be added to the phone book: " + reason);
        EXPECT_TRUE(ulvtest::readFile(team) == before) << "the refused book was changed";
        // The next page reports anew, and its single message is to be counted on its own.
        ui.errors.clear();
        auto q = page();
        // Default keeps the list from being empty, so the only change is that Team is left out.
        ASSERT_EQ(q->books().size(), 1u);
        EXPECT_EQ(q->books()[0].name, u"Default");
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(utf8(ui.errors[0].c_str()), "The phone book " + team + " could not be read: " + reason);
    }
}

// The same book met by every other command of the page after the listing:
// each is refused with the page's reason, once, and leaves the book's bytes
// (the gateway's address book is not asked for more contacts once the book
// refused one).
TEST_F(PageTest, EveryCommandOnABookEmptiedOrCutSaysWhy) {
    const std::string reason =
        "the file is not a whole phone book (its header is missing or damaged, or it ends inside a contact).";
    testgw::Control control(box);
    // Two contacts, so that carrying on after the first refusal would show as a second message
    // about Hal Hill.
    control.configure({"caps=5", "contact=Gil|Gray|Acme|Ops|0123|g@x.org|555", "contact=Hal|Hill||||77|"});
    GatewayBinder binder;
    ASSERT_EQ(binder.Load(u16(testgw::path()).c_str()), 1);
    const std::string exported = box.path("out.txt");
    // A valid file, so the import can fail only because of the book.
    ASSERT_TRUE(ulvtest::writeFile(box.path("in.txt"), "Cy,Oh,,,,3,\r\n"));
    // One command of the page with the message it must give. The functions capture the test's
    // variables by reference; those live longer than the list.
    struct Road {
        const char* name;
        std::function<void(PhoneBookPage&)> run;
        std::string said;  // the message before the reason; %s the book's path
    };
    const std::vector<Road> roads = {
        {"add",
         [&](PhoneBookPage& p) {
             ui.edits = {[](bxbook::EditContactForm& f) {
                 f.firstName = u"Nat";
                 f.faxNumber = u"5";
                 return true;
             }};
             p.OnNewContact();
         },
         "The contact Nat could not be added to the phone book: "},
        {"import",
         [&](PhoneBookPage& p) {
             ui.importName = u16(box.path("in.txt"));
             p.OnImport();
         },
         "The phone book %s could not be read: "},
        {"delete",
         [&](PhoneBookPage& p) {
             // Row 0 comes from the listing made before the cut, so the page still has a contact
             // to select although the file can no longer be read.
             p.setSelected(0, true);
             ui.answers = {true};
             p.OnDeleteEntries();
         },
         "The contact Team could not be changed: "},
        {"set group",
         [&](PhoneBookPage& p) {
             p.setSelected(0, true);
             ui.groups = {{true, u"Sales"}};
             p.OnSetGroup();
         },
         "The phone book %s could not be read: "},
        {"export",
         [&](PhoneBookPage& p) {
             ui.exportName = u16(exported);
             p.OnExport();
         },
         "The phone book %s could not be read: "},
        {"gateway's address book", [&](PhoneBookPage& p) { p.OnGatewayAddressBook(); },
         "The contact Gil Gray could not be added to the phone book: "},
        {"open", [&](PhoneBookPage& p) { p.OnPhoneBookChanged(p.currentBook()); },
         "The phone book %s could not be read: "},
    };
    int n = 0;
    // Length 100 ends inside the header, which takes 324 bytes. The three lengths with seven
    // commands make 21 rounds, each with its own folder and page, so no command sees the effects
    // of another.
    for (std::uint64_t length : {std::uint64_t(0), std::uint64_t(100), bxbook::slotOffset(2) + 300}) {
        std::string team;
        for (const Road& road : roads) {
            teamFolder("cut" + std::to_string(++n), team);
            SCOPED_TRACE(std::to_string(length) + " bytes, " + road.name);
            ui.errors.clear();
            auto p = page(true, &binder);
            ASSERT_EQ(p->books()[p->currentBook()].name, u"Team");
            // Both contacts were read before the cut, which proves that the refusal comes from the
            // command and not from the start.
            ASSERT_EQ(p->rows().size(), 2u);
            ASSERT_EQ(::truncate(team.c_str(), static_cast<off_t>(length)), 0);
            const std::string before = ulvtest::readFile(team);
            road.run(*p);
            std::string said = road.said;
            // Puts the path of this round's book into messages that name it; the others have no %s
            // and stay as they are.
            if (const auto at = said.find("%s"); at != std::string::npos) said.replace(at, 2, team);
            // Exactly one message, so neither a second contact nor a reload after the refusal may
            // repeat it.
            ASSERT_EQ(ui.errors.size(), 1u);
            EXPECT_EQ(utf8(ui.errors[0].c_str()), said + reason);
            EXPECT_TRUE(ulvtest::readFile(team) == before) << "the refused book was changed";
            // The path is the same in all rounds and is checked in each, so not even an empty file
            // may be left behind by the export.
            EXPECT_EQ(::access(exported.c_str(), F_OK), -1) << "an export of the refused book was written";
        }
    }
    // One of the seven commands asks the gateway and it runs once for each of the three lengths,
    // so the address book was called again neither after a refusal nor by another command.
    EXPECT_EQ(control.calls("cgwAddressBook").size(), 3u);
}

// Listing a folder that holds, beside a book, names ending in .fpb that are
// no book: a pipe (no writer will ever come), a folder, a link to a pipe, a
// link that leads to itself, a file of noise, an empty file, and a large
// sparse file with a book's header (a book). The listing ends, shows the book, and
// tells the files that are not whole books with the page's reason.
TEST_F(PageTest, ListingAFolderOfJunkNamedLikeBooksEndsAndShowsTheBook) {
    book("Good.fpb", u"Good", {entry("Ann", "Lee", "1")});
    // Opening a pipe for reading normally waits until somebody opens it for writing. A listing
    // that did so would hang here for good.
    ASSERT_EQ(::mkfifo((folder + "/pipe.fpb").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder + "/folder.fpb").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((folder + "/pipe.fpb").c_str(), (folder + "/topipe.fpb").c_str()), 0);
    // Following this link fails with an error instead of reaching a file, so the page has to get
    // past names it cannot open.
    ASSERT_EQ(::symlink((folder + "/loop.fpb").c_str(), (folder + "/loop.fpb").c_str()), 0);
    // Long enough to hold a header, so it is the contents that have to be turned down and not the
    // size.
    ASSERT_TRUE(ulvtest::writeFile(folder + "/noise.fpb", std::string(5000, '\xa5')));
    ASSERT_TRUE(ulvtest::writeFile(folder + "/empty.fpb", ""));
    {
        std::uint8_t header[bxbook::kHeaderSize];
        bxbook::encodeHeader(u"Sparse", header);
        // The header alone is already a valid, empty book; the next step just makes the file
        // longer.
        ASSERT_TRUE(ulvtest::writeFile(folder + "/sparse.fpb", std::string(reinterpret_cast<char*>(header), sizeof header)));
        // Six million slots, none of them stored.
        ASSERT_EQ(::truncate((folder + "/sparse.fpb").c_str(), static_cast<off_t>(bxbook::slotOffset(6000001))), 0);
    }
    // Without this the first book found would be shown, and the order in a directory is not fixed,
    // so the check for Ann could meet the empty book.
    w32::WritePrivateProfileStringW(u"Options", u"DefaultPhonebook", u"Good", u"bxclient.ini");
    auto p = page();
    std::vector<std::string> names;
    for (const auto& b : p->books()) names.push_back(utf8(b.name.c_str()));
    // Sorted for the same reason: the names and the messages come in whatever order the directory
    // gives.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Good", "Sparse"}));
    EXPECT_EQ(column(*p, 0), (std::vector<std::string>{"Ann"}));
    std::vector<std::string> errors;
    for (const auto& e : ui.errors) errors.push_back(utf8(e.c_str()));
    std::sort(errors.begin(), errors.end());
    const std::string reason =
        " could not be read: the file is not a whole phone book (its header is missing or damaged, or it ends "
        "inside a contact).";
    // Two messages for seven odd names: the noise and the empty file are told, while the pipe, the
    // folder and both links are passed over in silence and the sparse file counts as a book.
    EXPECT_EQ(errors, (std::vector<std::string>{"The phone book " + folder + "/empty.fpb" + reason,
                                                "The phone book " + folder + "/noise.fpb" + reason}));
}

TEST_F(PageTest, EditFormRules) {
    // A contact needs a first or last name that is not blank and a fax number with at least one
    // digit. The email may be empty; otherwise it needs exactly one @ with text on both sides, and
    // blanks around it do not count.
    struct Case {
        const char16_t *first, *last, *fax, *email;
        bool ok;
    } cases[] = {
        {u"Ann", u"", u"+-- ()", u"", false},   {u"Ann", u"", u"+-- (1)", u"", true},
        {u"  ", u" ", u"1", u"", false},        {u"", u"Lee", u"1", u"", true},
        {u"A", u"", u"1", u"a@@b", false},      {u"A", u"", u"1", u"@ab", false},
        {u"A", u"", u"1", u"ab@", false},       {u"A", u"", u"1", u"  a@b  ", true},
        {u"A", u"", u"1", u"a@b@c", false},
    };
    for (const auto& c : cases) {
        bxbook::EditContactForm f;
        f.firstName = c.first;
        f.lastName = c.last;
        f.faxNumber = c.fax;
        f.email = c.email;
        // Set in all the cases to show that a company does not stand in for a name: the line with
        // two blank names is refused in spite of it.
        f.company = u"Acme";
        EXPECT_EQ(f.canConfirm(), c.ok) << utf8(c.fax) << " " << utf8(c.email);
    }
    EXPECT_FALSE(bxbook::EditContactForm::acceptFaxCharacter(u'x'));
    EXPECT_TRUE(bxbook::EditContactForm::acceptFaxCharacter(u'+'));
    bxbook::EditContactForm f;
    // Longer than the field, which takes 255 characters.
    f.company = std::u16string(300, u'c');
    f.email = u16(std::string(40, 'e') + "ééééééééééé");  // 62 bytes, then more
    // The text is 62 bytes so far: 40 letters and 11 accented ones of two bytes each. One more
    // would make 64, past the 63 bytes that fit, so it has to be left out whole.
    f.email += u"é";
    PhoneBookEntry e;
    // Set beforehand to show that StoreEntry writes the form's fields into the entry and leaves
    // the group as it was.
    bxbook::setWide(e.group, u"Keep");
    f.StoreEntry(e);
    EXPECT_EQ(bxbook::fieldText(e.company).size(), 255u);
    EXPECT_EQ(std::string(e.email).size(), 62u);  // 63 would split the last character
    EXPECT_EQ(utf8(e.group), "Keep");
}

TEST_F(PageTest, GatewayContactsAreAddedToTheShownBook) {
    book("a.fpb", u"A", {entry("Ann", "Lee", "1", "Sales")});
    testgw::Control control(box);
    control.configure({"caps=5", "contact=Gil|Gray|Acme|Ops|0123|g@x.org|555", "contact=Hal|Hill||||77|"});
    GatewayBinder binder;
    ASSERT_EQ(binder.Load(u16(testgw::path()).c_str()), 1);
    auto p = page(true, &binder);
    EXPECT_TRUE(p->menuStates().gatewayBook);
    // With Sales shown, the gateway's contacts join that group, just as a contact typed by hand
    // does.
    p->OnGroupChanged(1);
    p->OnGatewayAddressBook();
    p->OnGatewayAddressBook();
    // The menu states and two openings of the address book have used the gateway by now, yet its
    // abilities were asked for once.
    EXPECT_EQ(control.calls("cgwGetCaps").size(), 1u);
    EXPECT_EQ(control.calls("cgwAddressBook").size(), 2u);
    // Ann and twice Gil and Hal: contacts taken a second time are added again, not merged.
    ASSERT_EQ(p->rows().size(), 5u);
    PhoneBookFile f;
    ASSERT_EQ(f.Open(p->books()[0].path), 1);
    PhoneBookEntry e;
    // Ann has slot 1, so Gil from the first call is in slot 2.
    ASSERT_EQ(f.Read(2, e), 1);
    EXPECT_EQ(utf8(e.firstName), "Gil");
    EXPECT_EQ(utf8(e.group), "Sales");
    EXPECT_EQ(std::string(e.voiceNumber), "555");
    // The second argument is not a page at all, so the callback has to turn down a null record
    // before it makes any use of that pointer.
    EXPECT_EQ(PhoneBookPage::GatewayRecipientCallback(nullptr, &f), 0);
    EXPECT_TRUE(ui.errors.empty());

    // A failed address book is told, with the gateway's reason when it
    // gives one; the contacts it gave before stay.
    control.configure({"caps=5", "contact=Ida|Ink||||88|", "addressbook=5",
                       "addressbookerror=ldap://dir.example.org: Can't contact LDAP server"});
    p->OnGatewayAddressBook();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()),
              "The gateway's address book failed (code 5).\n\nldap://dir.example.org: Can't contact LDAP server");
    // Five rows and Ida, who was handed over before the gateway reported its failure.
    EXPECT_EQ(p->rows().size(), 6u);

    // The same after 10,000 contacts (batches and the last part of one):
    // every one stored and on its row, the failure told once.
    std::vector<std::string> many{"caps=5", "addressbook=5"};
    // The running number is both in the name and in the fax number, so a contact stored in the
    // wrong slot or with another's number shows up in the comparison.
    for (int k = 0; k < 10000; ++k) many.push_back("contact=M" + std::to_string(k) + "|Many|||" + std::to_string(k) + "||");
    control.configure(many);
    ui.errors.clear();
    p->OnGatewayAddressBook();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(utf8(ui.errors[0].c_str()), "The gateway's address book failed (code 5).");
    // Six rows from before and the 10,000 new ones.
    ASSERT_EQ(p->rows().size(), 10006u);
    PhoneBookFile again;
    ASSERT_EQ(again.Open(p->books()[0].path), 1);
    // Both maps go from slot to contact, one filled from the file and one from the page's rows.
    // Equal maps mean that no contact is lost, doubled or shown under a wrong slot, whatever the
    // rows' order. Sales is still shown, and it covers the whole book here.
    std::map<std::uint32_t, std::string> listed, rows;
    ASSERT_TRUE(again.List([&](std::uint32_t i, const PhoneBookEntry& e) { listed[i] = utf8(e.firstName) + "," + e.faxNumber; }));
    for (const auto& r : p->rows()) rows[r.index] = utf8(r.entry.firstName) + "," + r.entry.faxNumber;
    EXPECT_TRUE(rows == listed);
    // The six earlier contacts fill slots 1 to 6, so M0 is in slot 7 and M9999 in slot 10006.
    EXPECT_EQ(listed[10006], "M9999,9999");
}

// Contacts taken from the gateway's address book, or imported, go into the
// book in batches: a few opens of the book for thousands of contacts (not
// one or two for each), the free slot first, every contact in its slot and
// on a row.
TEST_F(PageTest, ContactsTakenFromTheGatewayOrImportedGoIntoTheBookInBatches) {
    const std::string file = folder + "/a.fpb";
    book("a.fpb", u"A", {entry("Ann", "Lee", "1"), entry("Bob", "Ng", "2"), entry("Cy", "Oh", "3")});
    {
        PhoneBookFile f;
        ASSERT_EQ(f.Open(u16(file)), 1);
        // Leaves a gap between Ann and Cy, which the first new contact has to fill.
        ASSERT_EQ(f.Delete(2), 1);
    }
    // Counts the opens of the book.
    struct Opens {
        // Non-blocking, so that reading an empty queue returns at once; take() relies on this to
        // find its end.
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ~Opens() { ::close(fd); }
        // Returns the number of opens since the last call and empties the queue, so each call
        // starts a new count.
        int take() {
            int n = 0;
            // Aligned because the events are read in place through a pointer to inotify_event.
            alignas(inotify_event) char buffer[4096];
            // One read may bring several events of different lengths: each is a fixed part
            // followed by len bytes of name, and the step to the next one has to add both. An
            // overflow of the queue counts as well, so it does not pass as silence.
            for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                for (char* p = buffer; p < buffer + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                    n += (reinterpret_cast<inotify_event*>(p)->mask & (IN_OPEN | IN_Q_OVERFLOW)) ? 1 : 0;
            return n;
        }
    } opens;
    ASSERT_GE(opens.fd, 0);
    // (Closes watched too: the queue merges an event into an equal one before it.)
    ASSERT_GE(::inotify_add_watch(opens.fd, file.c_str(), IN_OPEN | IN_CLOSE), 0);

    // Three more than a batch, so one full batch is written on the way and a rest is left to be
    // written at the end.
    const std::size_t taken = bxbook::kContactBatch + 3;  // more than one batch
    testgw::Control control(box);
    std::vector<std::string> config{"caps=5"};
    for (std::size_t k = 0; k < taken; ++k) config.push_back("contact=Gate" + std::to_string(k) + "|Way|||" + std::to_string(k) + "||");
    control.configure(config);
    GatewayBinder binder;
    ASSERT_EQ(binder.Load(u16(testgw::path()).c_str()), 1);
    auto p = page(true, &binder);
    ASSERT_EQ(p->rows().size(), 2u);
    // Throws away the opens made while the page was starting, so the next count covers the address
    // book alone.
    opens.take();
    p->OnGatewayAddressBook();
    // The limit does not grow with the number of contacts; an open for each of them would go far
    // past it.
    EXPECT_LE(opens.take(), 8);
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(p->rows().size(), 2 + taken);
    // Slot 2 was free; the rest follow slot 3.
    auto slotOf = [](std::size_t k) { return k == 0 ? 2u : static_cast<std::uint32_t>(k + 3); };
    PhoneBookFile f;
    ASSERT_EQ(f.Open(u16(file)), 1);
    std::map<std::uint32_t, std::string> listed;
    ASSERT_TRUE(f.List([&](std::uint32_t i, const PhoneBookEntry& e) { listed[i] = utf8(e.firstName) + "," + e.faxNumber; }));
    // Ann, Cy and the contacts taken: filling the gap must not cost an existing contact.
    ASSERT_EQ(listed.size(), 2 + taken);
    std::map<std::uint32_t, std::string> rows;
    for (const auto& r : p->rows()) rows[r.index] = utf8(r.entry.firstName) + "," + r.entry.faxNumber;
    EXPECT_TRUE(rows == listed);
    // Gate0 goes into the free slot 2 and Gate1 into slot 4, right after Cy in slot 3. The last
    // one checks the part that follows the full batch.
    for (std::size_t k : {std::size_t(0), std::size_t(1), taken - 1})
        EXPECT_EQ(listed[slotOf(k)], "Gate" + std::to_string(k) + "," + std::to_string(k));

    // An import of many lines: the same.
    const std::string list = box.path("list.txt");
    std::string text;
    for (int k = 1; k <= 500; ++k) text += "Imp" + std::to_string(k) + ",Line,,,," + std::to_string(k) + ",\r\n";
    ASSERT_TRUE(ulvtest::writeFile(list, text));
    ui.importName = u16(list);
    p->OnImport();
    // Counts everything since the last take(), so the test's own reading of the book through f
    // falls under the same limit.
    EXPECT_LE(opens.take(), 8);
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(p->rows().size(), 2 + taken + 500);
    // The import continues right behind the gateway's last contact, so its 500th line has the slot
    // 500 places further on, and its row comes last.
    EXPECT_EQ(p->rows().back().index, slotOf(taken - 1) + 500);
    EXPECT_EQ(utf8(p->rows().back().entry.firstName), "Imp500");
    {
        PhoneBookFile again;
        ASSERT_EQ(again.Open(u16(file)), 1);
        std::map<std::uint32_t, std::string> now, shownRows;
        ASSERT_TRUE(again.List([&](std::uint32_t i, const PhoneBookEntry& e) { now[i] = utf8(e.firstName) + "," + e.faxNumber; }));
        for (const auto& r : p->rows()) shownRows[r.index] = utf8(r.entry.firstName) + "," + r.entry.faxNumber;
        EXPECT_TRUE(shownRows == now) << "the rows after the import are not the book";
    }

    // A book that cannot take them: told once for the whole take, no row made.
    const std::size_t shown = p->rows().size();
    // Ten bytes are less than a header, so the book cannot take any of the contacts.
    ASSERT_EQ(::truncate(file.c_str(), 10), 0);
    p->OnGatewayAddressBook();
    ASSERT_EQ(ui.errors.size(), 1u);
    // The message names the first contact of the take, where the refusal happened.
    EXPECT_NE(utf8(ui.errors[0].c_str()).find("Gate0"), std::string::npos) << utf8(ui.errors[0].c_str());
    EXPECT_EQ(p->rows().size(), shown);

    // A contact the gateway hands over after that take stopped, with the
    // book whole again, does not go in after the refused ones.
    {
        PhoneBookFile made;
        ASSERT_EQ(made.Create(u16(box.path("whole.fpb")), u"A"), 1);
        const std::string whole = ulvtest::readFile(box.path("whole.fpb"));
        // Written into the existing file rather than put in its place: the page may refuse a book
        // that is not the one it listed, and here the refusal has to come from the stopped take
        // alone.
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);  // the same file, whole again
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
        ::close(fd);
    }
    RecipientRecord late{};
    cgw::setField(late.firstName, std::u16string(u"Late"));
    // Calls the callback directly, as the gateway would. A return of 0 says that the contact was
    // not taken, although the book could now hold it.
    EXPECT_EQ(PhoneBookPage::GatewayRecipientCallback(&late, p.get()), 0);
    // Still the bare header: neither the late contact nor any held back from the stopped take was
    // written.
    EXPECT_EQ(ulvtest::readFile(file).size(), bxbook::kHeaderSize);
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(p->rows().size(), shown);
}
