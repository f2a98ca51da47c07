// bxbook under offscreen Qt: the sheet handing chosen contacts to a window
// of another process, standalone and cancelled runs, start-up checks of the
// program, the gateway's address book over a silent directory, and the
// dialogs' widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "bookdialogs.h"
#include "bxbook/bookids.h"
#include "bxbook/storedtext.h"
#include "bxbookapp.h"
#include "fixtures.h"
#include "menubutton.h"
#include "pagewidget.h"
#include "sandbox.h"
#include "sendsheet.h"
#include "scripteddirectory.h"
#include "ulvhlps/resource.h"
#include "w32/folders.h"
#include "w32/profile.h"
#include "w32/registry.h"
#include "w32/text.h"
#include "waits.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bxbook_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}



class BxbookTest : public ::testing::Test {
protected:
    BxbookTest() {
        app();
        w32::folders::makeDirs(w32::folders::windowsFolder());
        folder = box.path("books");
        w32::folders::makeDirs(folder);
        bxtest::setString(w32::HKEY_CURRENT_USER, u"Software\\Ulv Fax & Voice\\Brevonix Client\\Phone Book", u"Personal",
                  bxtest::u16(folder));
        bxtest::setString(w32::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", u"language",
                  u"english");
        w32::WritePrivateProfileStringW(u"Options", u"ClientGateway",
                                        bxtest::u16(ULV_PROGRAM_DIR "/bxtestgw.cgw").c_str(), u"bxclient.ini");
        bxbook::PhoneBookFile book;
        book.Create(bxtest::u16(folder + "/Default.fpb"), u"Mine");
        for (const char* n : {"Dora", "Ann", "Cleo", "Bert"})
            book.Add(bxtest::entry(n, std::string(n) + "son", std::string("0") + n[0]));
    }

    // Runs the program in this process; `drive` acts on the sheet once it shows.
    int run(const std::u16string& commandLine, std::function<void(bxbookui::CSendSheet&)> drive) {
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* sheet = qobject_cast<bxbookui::CSendSheet*>(QApplication::activeModalWidget())) {
                timer.stop();
                drive(*sheet);
            }
        });
        timer.start();
        return program.InitInstance(commandLine, bxtest::u16(ULV_PROGRAM_DIR "/bxbook"));
    }

    static void select(bxbookui::CSendSheet& sheet, std::initializer_list<int> rows) { pick(sheet.page()->list(), rows); }

    // Selects whole rows as the user's clicks do.
    static void pick(QAbstractItemView* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    ulvtest::Sandbox box;
    std::string folder;
    bxbookui::CBxformApp program;
};

}  // namespace

TEST_F(BxbookTest, ThreeContactsReachTheFormsWindowInListOrder) {
    const std::string idFile = box.path("receiver.id"), logFile = box.path("receiver.log");
    pid_t receiver = bxtest::spawn({ulvtest::helperProgram("bxbook_receiver"), idFile, logFile, "3", "100"});
    ASSERT_GT(receiver, 0);
    std::string id;
    ulvtest::waitUntil([&] { return !(id = ulvtest::readFile(idFile)).empty() || !ulvtest::running(receiver); });
    ASSERT_FALSE(id.empty());
    QString okText;
    int code = run(u"-parenthwnd:" + bxtest::u16(id), [&](bxbookui::CSendSheet& sheet) {
        okText = sheet.okButton()->text();
        // Sorted by first name: Ann, Bert, Cleo, Dora; choose Ann, Cleo, Dora.
        select(sheet, {0, 2, 3});
        sheet.okButton()->click();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(okText, QStringLiteral("OK"));
    EXPECT_EQ(program.handedOver(), 3u);
    EXPECT_EQ(bxtest::waitFor(receiver, 20000), 0);
    EXPECT_EQ(ulvtest::readFile(logFile),
              "10246901 1092 Ann|Annson|0A\n"
              "10246901 1092 Cleo|Cleoson|0C\n"
              "10246901 1092 Dora|Dorason|0D\n");
}

TEST_F(BxbookTest, StandaloneAndCancelledRunsSendNothing) {
    QString okText;
    EXPECT_EQ(run(u"", [&](bxbookui::CSendSheet& sheet) {
                  okText = sheet.okButton()->text();
                  select(sheet, {0, 1});
                  sheet.okButton()->click();
              }),
              0);
    EXPECT_EQ(okText, QStringLiteral("Close"));
    EXPECT_TRUE(program.sheetShown());
    EXPECT_EQ(program.handedOver(), 0u);
    // A parent that is given but the user cancels: nothing either (the
    // window need not exist, nothing is sent to it).
    EXPECT_EQ(run(u"/PARENTHWND:1234", [&](bxbookui::CSendSheet& sheet) {
                  select(sheet, {0});
                  sheet.cancelButton()->click();
              }),
              0);
    EXPECT_EQ(program.handedOver(), 0u);
}

// The gateway's address book (the SMTP gateway and the contacts module) over
// a directory that never answers the ClientHello: while it is read, a box
// with a way out stands over the sheet, whose rows and selection stay.
// Giving up tells nothing; a read left to its time-out is told with the
// directory's reason after the program's own text. Should no box come, the
// directory lets go after a bound so that the test ends.
TEST_F(BxbookTest, ScriptedDirectoryKeepsTheSheetAndTellsWhy) {
    mbtest::ScriptedDirectory directory(mbtest::ScriptedDirectory::Silent);
    w32::WritePrivateProfileStringW(u"Options", u"ClientGateway", bxtest::u16(ULV_PROGRAM_DIR "/bxsmtpgw.cgw").c_str(),
                                    u"bxclient.ini");
    bxtest::setString(w32::HKEY_CURRENT_USER, u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client", u"ContactsLdapUri",
                      bxtest::u16(directory.uri()));
    QTimer::singleShot(25000, [&] { directory.release(); });
    struct Take {
        bool boxShown = false;
        bool sheetKept = false;
        QString told;
    };
    std::vector<Take> takes;
    EXPECT_EQ(run(u"", [&](bxbookui::CSendSheet& sheet) {
                  select(sheet, {1});
                  auto kept = [&] {
                      return sheet.isVisible() && sheet.page()->list()->model()->rowCount() == 4 &&
                             sheet.page()->list()->selectionModel()->selectedRows().size() == 1;
                  };
                  for (bool giveUp : {true, false}) {
                      Take take;
                      QTimer poll;
                      QObject::connect(&poll, &QTimer::timeout, [&] {
                          QWidget* modal = QApplication::activeModalWidget();
                          if (auto* box = qobject_cast<QProgressDialog*>(modal);
                              box && box->isVisible() && !take.boxShown) {
                              take.boxShown = true;
                              take.sheetKept = kept();
                              if (giveUp) box->close();
                          }
                          if (auto* told = qobject_cast<QMessageBox*>(modal)) {
                              take.told = told->text();
                              told->accept();
                          }
                      });
                      poll.start(10);
                      sheet.page()->model().OnGatewayAddressBook(nullptr);
                      take.sheetKept = take.sheetKept && kept();
                      takes.push_back(take);
                  }
                  sheet.cancelButton()->click();
              }),
              0);
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_TRUE(takes[0].boxShown);
    EXPECT_TRUE(takes[0].sheetKept);
    EXPECT_EQ(takes[0].told, QString());
    EXPECT_TRUE(takes[1].boxShown);
    EXPECT_TRUE(takes[1].sheetKept);
    EXPECT_EQ(takes[1].told, QString::fromStdString("The gateway's address book failed (code 5).\n\n" + directory.uri() +
                                                    ": timed out after 10 s"));
}

TEST_F(BxbookTest, StartUpChecksOfTheProgram) {
    const std::string bxbook = ULV_PROGRAM_DIR "/bxbook";
    // Only decimal digits name a window: 0x1A2B is refused, not read as 12.
    EXPECT_EQ(bxtest::waitFor(bxtest::spawn({bxbook, "-parenthwnd:0x1A2B"}), 20000), bxbookui::CBxformApp::kBadOption);
    EXPECT_EQ(bxtest::waitFor(bxtest::spawn({bxbook, "-parenthwnd:"}), 20000), bxbookui::CBxformApp::kBadOption);
    // Without the language value the program ends at once, without a window.
    w32::HKEY k = nullptr;
    ASSERT_EQ(w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", 0,
                                 w32::KEY_ALL_ACCESS, &k),
              0);
    w32::RegDeleteValueW(k, u"language");
    w32::RegCloseKey(k);
    EXPECT_EQ(bxtest::waitFor(bxtest::spawn({bxbook, "-parenthwnd:12"}), 20000), bxbookui::CBxformApp::kNotConfigured);
    EXPECT_EQ(program.InitInstance(u"", bxtest::u16(bxbook)), bxbookui::CBxformApp::kNotConfigured);
    EXPECT_FALSE(program.sheetShown());
    // An empty language value is enough to start; without the resource module it ends.
    bxtest::setString(w32::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", u"language", u"");
    EXPECT_EQ(program.InitInstance(u"", bxtest::u16(box.path("nowhere/bxbook"))), bxbookui::CBxformApp::kNotConfigured);
    EXPECT_FALSE(program.sheetShown());
    EXPECT_EQ(run(u"", [](bxbookui::CSendSheet& sheet) { sheet.cancelButton()->click(); }), 0);
    EXPECT_TRUE(program.sheetShown());
}

// The list follows the model in place: a search, select all or a sort keeps
// the rows the view has (a sort moves them, and what points at a row keeps
// pointing at its contact), and each gives the view one selection change.
TEST_F(BxbookTest, SearchSelectAndSortKeepTheRows) {
    {
        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Open(bxtest::u16(folder + "/Default.fpb")), 1);
        for (const char* n : {"Sam", "Sue", "Al", "Sid", "Bo", "Stan", "Cy"})
            ASSERT_NE(book.Add(bxtest::entry(n, "X", "1")), 0u);
    }
    w32::HMODULE module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
    bxbookui::CPagePhoneBook page(module, nullptr, false);
    page.show();
    QAbstractItemView* list = page.list();
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->rowCount(), 11);
    auto names = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < rows->rowCount(); ++r) out.push_back(rows->index(r, 0).data().toString().toStdString());
        return out;
    };
    auto selectedNames = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < rows->rowCount(); ++r)
            if (list->selectionModel()->isRowSelected(r, {})) out.push_back(rows->index(r, 0).data().toString().toStdString());
        return out;
    };
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(list->selectionModel(), &QItemSelectionModel::selectionChanged);

    // Sorted by first name: Al Ann Bert Bo Cleo Cy Dora Sam Sid Stan Sue.
    EXPECT_EQ(names(), (std::vector<std::string>{"Al", "Ann", "Bert", "Bo", "Cleo", "Cy", "Dora", "Sam", "Sid", "Stan",
                                                 "Sue"}));
    QTest::keyClick(page.searchEdit(), Qt::Key_S);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"Sam", "Sid", "Stan", "Sue"}));
    QTest::keyClick(page.searchEdit(), Qt::Key_I);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"Sid"}));
    QTest::keyClick(page.searchEdit(), Qt::Key_Backspace);
    QTest::keyClick(page.searchEdit(), Qt::Key_Backspace);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_TRUE(selectedNames().empty());

    // Deselected rows, then all: the model and the view agree.
    page.findChild<QPushButton*>(QStringLiteral("c%1").arg(bxbook::cmd::kSelectAll))->click();
    EXPECT_EQ(changes.count(), 5);
    EXPECT_EQ(selectedNames().size(), 11u);
    EXPECT_EQ(page.model().selectedCount(), 11);

    // A sort puts the same rows in the new order.
    const QPersistentModelIndex al(rows->index(0, 0));
    page.list()->header()->sectionClicked(0);
    EXPECT_EQ(names().front(), "Sue");
    EXPECT_EQ(al.row(), 10);
    EXPECT_EQ(al.data().toString(), QStringLiteral("Al"));
    EXPECT_EQ(selectedNames().size(), 11u);
    EXPECT_EQ(resets.count() + removed.count() + inserted.count(), 0);

    // A contact another program changed: read again, its row shows the new text.
    {
        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Open(bxtest::u16(folder + "/Default.fpb")), 1);
        const auto& row = page.model().rows()[0];
        bxbook::PhoneBookEntry changed = row.entry;
        bxbook::setWide(changed.company, u"Renamed");
        ASSERT_EQ(book.Update(changed, row.index), 1);
    }
    page.model().LoadPhoneBook();
    EXPECT_EQ(rows->index(0, 2).data().toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(resets.count() + removed.count() + inserted.count(), 0);

    // A row the user picks reaches the model.
    pick(list, {2});
    EXPECT_EQ(page.model().selectedCount(), 1);
    EXPECT_TRUE(page.model().rows()[2].selected);
    ulvhlps::res::freemodule(module);
}

namespace {

// The page's dialogs answered by the test.
struct ScriptUi : bxbook::IPageUi {
    std::u16string newFirstName, importFile;
    bool editContact(bxbook::EditContactForm& form) override {
        if (form.firstName.empty()) form.firstName = newFirstName;
        form.company = u"Edited";
        return true;
    }
    bool chooseGroup(const bxbook::GroupChooser&, std::u16string&) override { return false; }
    bool newPhoneBook(bxbook::NewPhoneBookForm&, bxbook::PhoneBookFile&) override { return false; }
    bool askYesNo(w32::UINT) override { return true; }
    std::optional<std::u16string> exportFileName() override { return std::nullopt; }
    std::optional<std::u16string> importFileName() override { return importFile; }
    void showError(const std::u16string& text) override { errors.push_back(text); }
    std::vector<std::u16string> errors;
};

}  // namespace

// An add, an import, an edit and a delete reach the view as that change
// alone: the rows it had stay where they were (what points at them still
// does), none is laid out again. A big book is not listed again at the
// window for one contact.
TEST_F(BxbookTest, ChangesReachTheListAsChangesOfTheirRows) {
    w32::HMODULE module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
    bxbookui::CPagePhoneBook page(module, nullptr, false);
    ScriptUi ui;
    page.setUi(&ui);
    page.show();
    QAbstractItemView* list = page.list();
    QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->rowCount(), 4);  // Ann Bert Cleo Dora
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy layouts(rows, &QAbstractItemModel::layoutChanged);
    const QPersistentModelIndex bert(rows->index(1, 0));
    auto button = [&](int id) { page.findChild<QPushButton*>(QStringLiteral("c%1").arg(id))->click(); };
    auto span = [](const QSignalSpy& spy, int i) {
        return std::make_pair(spy.at(i).at(1).toInt(), spy.at(i).at(2).toInt());
    };

    ui.newFirstName = u"Eve";
    button(bxbook::cmd::kNewContactButton);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(span(inserted, 0), std::make_pair(4, 4));
    EXPECT_EQ(rows->index(4, 0).data().toString(), QStringLiteral("Eve"));

    const std::string listFile = box.path("three.txt");
    ASSERT_TRUE(ulvtest::writeFile(listFile, "Fay,Fox\r\nGus,Gray\r\nHal,Hill\r\n"));
    ui.importFile = bxtest::u16(listFile);
    page.model().OnCommand(bxbook::cmd::kImport);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(span(inserted, 1), std::make_pair(5, 7));
    EXPECT_EQ(rows->index(7, 0).data().toString(), QStringLiteral("Hal"));

    pick(list, {2});
    button(bxbook::cmd::kEditButton);
    EXPECT_EQ(rows->index(2, 2).data().toString(), QStringLiteral("Edited"));

    // Ann and Cleo, around Bert.
    pick(list, {0, 2});
    button(bxbook::cmd::kDeleteButton);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(bert.row(), 0);
    EXPECT_EQ(bert.data().toString(), QStringLiteral("Bert"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_TRUE(ui.errors.empty());
    std::vector<std::string> shown, listed;
    for (int r = 0; r < rows->rowCount(); ++r) shown.push_back(rows->index(r, 0).data().toString().toStdString());
    for (const auto& r : page.model().rows()) listed.push_back(QString::fromStdU16String(r.cell(0)).toStdString());
    EXPECT_EQ(shown, listed);
    ulvhlps::res::freemodule(module);
}

TEST_F(BxbookTest, DialogWidgets) {
    w32::HMODULE module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
    bxbook::EditContactForm form;
    bxbookui::CEditDlg edit(module, form);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Contact"));
    edit.show();
    for (int id : {bxbook::ctl::kFirstName, bxbook::ctl::kLastName, bxbook::ctl::kCompany, bxbook::ctl::kDepartment,
                   bxbook::ctl::kEmail, bxbook::ctl::kFax, bxbook::ctl::kVoice}) {
        QLineEdit* f = edit.field(id);
        EXPECT_GE(f->width(), f->fontMetrics().averageCharWidth() * 30) << id;  // room for 30 characters
    }
    QTest::keyClicks(edit.field(bxbook::ctl::kFirstName), "Ann");
    QTest::keyClicks(edit.field(bxbook::ctl::kFax), "fax+1x2");
    EXPECT_EQ(edit.field(bxbook::ctl::kFax)->text(), QStringLiteral("+12"));
    EXPECT_TRUE(edit.okButton()->isEnabled());
    QTest::keyClicks(edit.field(bxbook::ctl::kEmail), "a@");
    EXPECT_FALSE(edit.okButton()->isEnabled());

    bxbook::NewPhoneBookForm nb;
    bxbook::PhoneBookFile store;
    bxbookui::CNewPhonebook dialog(module, nb, store);
    EXPECT_FALSE(dialog.globalButton()->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.nameEdit(), "   ");
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.nameEdit(), "a/b");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    std::u16string shown;
    dialog.showError = [&](const std::u16string& text) { shown = text; };
    dialog.okButton()->click();  // refused: the dialog stays open and says why
    EXPECT_EQ(QString::fromStdU16String(shown).left(34), QStringLiteral("A phone book name cannot contain /"));
    EXPECT_EQ(dialog.result(), 0);

    // The menu button grays what the owner asks for, and only while asked.
    bxbookui::CMenuButton button;
    button.SetResourceModule(module);
    EXPECT_EQ(button.ShowMenu(), 0);  // no menu yet
    button.SetMenu(bxbook::ids::kPageMenu, 0);
    button.SetItemGrayed(bxbook::cmd::kEditContact, 1);
    button.SetDefaultItem(bxbook::cmd::kEditContact);
    bool grayed = true, isDefault = false, later = false;
    QTimer::singleShot(50, [&] {
        QMenu* menu = button.lastMenu();
        auto* action = menu->findChild<QAction*>(QStringLiteral("cmd1014"));
        grayed = !action->isEnabled();
        isDefault = menu->defaultAction() == action;
        menu->close();
    });
    EXPECT_EQ(button.ShowMenu(QPoint(0, 0)), 1);
    EXPECT_TRUE(grayed);
    EXPECT_TRUE(isDefault);
    button.SetItemGrayed(bxbook::cmd::kEditContact, 0);
    QTimer::singleShot(50, [&] {
        QMenu* menu = button.lastMenu();
        later = menu->findChild<QAction*>(QStringLiteral("cmd1014"))->isEnabled();
        menu->close();
    });
    button.ShowMenu(QPoint(0, 0));
    EXPECT_TRUE(later);
    ulvhlps::res::freemodule(module);
}

// The page's menu as the user drops it: each item's mnemonic letter leads
// to that item alone.
TEST_F(BxbookTest, EveryMenuItemHasItsOwnMnemonic) {
    w32::HMODULE module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
    bxbookui::CMenuButton button;
    button.SetResourceModule(module);
    button.SetMenu(bxbook::ids::kPageMenu, 0);
    std::map<QChar, QStringList> byLetter;
    int items = 0;
    QTimer::singleShot(50, [&] {
        QMenu* menu = button.lastMenu();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            ++items;
            const QString text = action->text().section(u'\t', 0, 0);
            const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (at >= 0) byLetter[text[at + 1].toLower()] << text;
        }
        menu->close();
    });
    EXPECT_EQ(button.ShowMenu(QPoint(0, 0)), 1);
    EXPECT_EQ(items, 11);
    int marked = 0;
    for (const auto& [letter, texts] : byLetter) {
        marked += int(texts.size());
        EXPECT_EQ(texts.size(), 1) << QString(letter).toStdString() << ": " << texts.join(u", ").toStdString();
    }
    EXPECT_EQ(marked, items);
    ulvhlps::res::freemodule(module);
}

