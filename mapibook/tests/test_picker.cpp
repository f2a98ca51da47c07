// The picker: its model without a display (rows, search without regard to
// case, groups, a directory asked again), the dialog under the offscreen
// platform (caption, several rows at once, search, a screenshot), and the
// box shown over the host's window while a silent directory is read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "fixtures.h"
#include "mapibook/addressbook.h"
#include "mapibook/background.h"
#include "mapibook/pickerdialog.h"
#include "mapibook/pickermodel.h"
#include "scripteddirectory.h"
#include "waits.h"

namespace {

using mapibook::PickerModel;

QApplication& app() {
    static int argc = 1;
    static char name[] = "mapibook_picker";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setFont(QFont("Liberation Sans", 10));
        return a;
    }();
    return *instance;
}

std::string cell(const PickerModel& m, int row, int column) {
    return m.data(m.index(row, column)).toString().toStdString();
}

class Picker : public testing::Test {
protected:
    void SetUp() override { model.setBook(mbtest::loadBook(mbtest::fixtureSet(sandbox))); }
    ulvtest::Sandbox sandbox;
    PickerModel model;
};

TEST_F(Picker, ModelShowsEveryContactWithItsFields) {
    ASSERT_EQ(model.rowCount(), 31);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Name");
    EXPECT_EQ(cell(model, 0, PickerModel::NameColumn), "Alice Ärger");
    EXPECT_EQ(cell(model, 0, PickerModel::CompanyColumn), "Example Ltd, Sales");
    EXPECT_EQ(cell(model, 0, PickerModel::FaxColumn), "+49 30 2222");
    EXPECT_EQ(cell(model, 0, PickerModel::EmailColumn), "alice@example.com");
    std::size_t team = mbtest::indexOf(model.book(), "Team");
    EXPECT_EQ(cell(model, static_cast<int>(team), PickerModel::NameColumn), "Team (3 members)");
}

TEST_F(Picker, SearchIgnoresCaseAndLooksAtNumbersAndAddresses) {
    struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"ärger", {"Alice Ärger"}},
        {"  BUILDERS ", {"Bob Builder"}},
        {"555 0101", {"Bob Builder"}},
        {"example.org", {"Carol Cell"}},
        {"ring", {"Ring A", "Ring B"}},
        {"no such contact", {}},
    };
    for (const auto& c : cases) {
        model.setFilter(QString::fromUtf8(c.text));
        std::vector<std::string> names;
        for (int r = 0; r < model.rowCount(); ++r) names.push_back(model.book().at(model.contactAt(r)).displayName);
        EXPECT_EQ(names, c.names) << c.text;
    }
    model.setFilter(QString());
    EXPECT_EQ(model.rowCount(), 31);
}

TEST_F(Picker, DirectoryIsAskedAgainWithTheSearchText) {
    std::vector<std::string> asked;
    model.setRequery([&](const std::string& search, mapibook::ContactBook& book) {
        asked.push_back(search);
        if (search == "down") return false;
        mapibook::Contact c;
        c.displayName = "Found " + search;
        book.add(c);
        return true;
    });
    EXPECT_TRUE(model.search(QStringLiteral(" smith ")));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, 0, 0), "Found smith");
    EXPECT_FALSE(model.search(QStringLiteral("down")));
    EXPECT_EQ(model.rowCount(), 1);  // the rows stay when the directory cannot be asked
    EXPECT_EQ(asked, (std::vector<std::string>{"smith", "down"}));
}

// A directory query runs off the GUI thread, which goes on running its
// timers (and painting) meanwhile.
TEST(Background, TheGuiThreadRunsOnWhileTheWorkWaits) {
    app();
    std::atomic<bool> timerRan{false};
    QTimer::singleShot(0, [&] { timerRan = true; });
    std::thread::id worker;
    const bool answer = mapibook::runOffGuiThread([&] {
        worker = std::this_thread::get_id();
        return ulvtest::waitUntil([&] { return timerRan.load(); });
    });
    EXPECT_TRUE(answer);
    EXPECT_NE(worker, std::this_thread::get_id());

    // What the work throws reaches the caller; off the GUI thread it runs in place.
    EXPECT_THROW(mapibook::runOffGuiThread([]() -> bool { throw std::runtime_error("down"); }), std::runtime_error);
    std::thread other([] {
        std::thread::id ran;
        mapibook::runOffGuiThread([&] {
            ran = std::this_thread::get_id();
            return true;
        });
        EXPECT_EQ(ran, std::this_thread::get_id());
    });
    other.join();
}

// The user's give-up reaches the work while it runs; one that comes after
// the work has ended (the click on its way while the answer came) stops
// nothing, else a directory would fail its next request as stopped.
TEST(Background, AGiveUpReachesOnlyWorkStillRunning) {
    app();
    struct Cancel : mapibook::Waiting {
        bool late = false;
        void wait(const mapibook::WorkEnd& end, const std::function<void()>& stop) override {
            auto finished = [&end] { return end.finished(); };
            if (late) ulvtest::waitUntil(finished);
            stop();
            ulvtest::waitUntil(finished);
        }
    } cancel;
    std::atomic<int> stops{0};
    auto stop = [&] { ++stops; };
    // Running: the work ends because it was stopped.
    EXPECT_FALSE(mapibook::runOffGuiThread([&] { return !ulvtest::waitUntil([&] { return stops > 0; }); }, &cancel,
                                           stop));
    EXPECT_EQ(stops, 1);
    cancel.late = true;
    EXPECT_TRUE(mapibook::runOffGuiThread([] { return true; }, &cancel, stop));
    EXPECT_EQ(stops, 1);
}

TEST_F(Picker, DialogChoosesSeveralRowsAfterASearch) {
    app();
    mapibook::PickerDialog dialog(QStringLiteral("Select Outlook contacts..."), &model);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Outlook contacts...");
    EXPECT_EQ(dialog.view()->selectionMode(), QAbstractItemView::ExtendedSelection);

    QTest::keyClicks(dialog.searchLine(), "e");  // every contact with an "e" somewhere
    int shown = model.rowCount();
    EXPECT_LT(shown, 31);
    EXPECT_GT(shown, 2);
    QTest::keyClick(dialog.searchLine(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());  // Enter searches, it does not close the picker

    dialog.searchLine()->clear();
    EXPECT_EQ(model.rowCount(), 31);
    QTableView* view = dialog.view();
    int bob = static_cast<int>(mbtest::indexOf(model.book(), "Bob Builder"));
    int team = static_cast<int>(mbtest::indexOf(model.book(), "Team"));
    view->selectRow(team);
    view->selectionModel()->select(model.index(bob, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dialog.chosen(), (std::vector<std::size_t>{static_cast<std::size_t>(bob), static_cast<std::size_t>(team)}));

    QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), dialog.size());
    EXPECT_TRUE(shot.save(QString::fromStdString(sandbox.path("mapibook_picker.png"))));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// While a directory that never finishes its handshake is read, the host's
// window keeps its typed text and a box with a way out is shown: Cancel,
// Escape or closing the box ends the read at once (not at the time-out), the
// selection ends as cancelled (no failure to tell) and the window takes
// typing again. Without the box the read would end only when the directory
// lets go, which the test does after a bound.
TEST(WaitBox, GivingUpAScriptedDirectoryKeepsTheHostWindow) {
    app();
    using Way = void (*)(QProgressDialog*);
    const std::pair<const char*, Way> ways[] = {
        {"Cancel", [](QProgressDialog* box) {
             for (QPushButton* b : box->findChildren<QPushButton*>()) b->click();
         }},
        {"Escape", [](QProgressDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close", [](QProgressDialog* box) { box->close(); }},
    };
    for (const auto& [name, giveUp] : ways) {
        SCOPED_TRACE(name);
        QWidget host;
        auto* fax = new QLineEdit(&host);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        QTest::keyClicks(fax, "Fax to Ann");

        mbtest::ScriptedDirectory directory(mbtest::ScriptedDirectory::Silent);
        mapibook::SourceSettings settings;
        settings.ldapUri = directory.uri();
        bool boxShown = false;
        std::string textMeanwhile;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&, giveUp = giveUp] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!box || boxShown || !box->isVisible()) return;
            boxShown = true;
            textMeanwhile = fax->text().toStdString();
            giveUp(box);
        });
        watch.start(10);
        QTimer::singleShot(20000, &host, [&] { directory.release(); });  // the bound without a box
        mapibook::DialogPicker picker;
        const int result = mapibook::selectFromSources(
            settings, picker, "Select Outlook contacts...", [](const MapiRecipientRecord*, void*) { return 1; }, nullptr,
            false);
        watch.stop();
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(result, BXAB_OK);
        EXPECT_EQ(textMeanwhile, "Fax to Ann");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QTest::keyClicks(fax, "!");
        EXPECT_EQ(fax->text().toStdString(), "Fax to Ann!");
    }
}

}  // namespace
