// The message form and the address book program together, under the
// offscreen platform: the form's To and Cc buttons and its personal address
// book command start bxbook from the program folder; the contacts chosen on
// its sheet (in the other process) land in the form's lists in the sheet's
// order, while the form stays usable.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "bxbook/phonebookfile.h"
#include "bxform/addressbooks.h"
#include "bxform/commandstate.h"
#include "fixtures.h"
#include "mainframe.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "windowfixture.h"
#include "waits.h"

namespace {

using bxform::CRecipData;
using bxformui::CMainFrame;
namespace fs = std::filesystem;

std::vector<std::string> faxNumbers(const std::vector<CRecipData>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(w32::text::utf16ToUtf8(r.faxNumber));
    return out;
}

struct BookFormTest : windowtest::WindowTest {
    std::string programs = box.path("programs");
    std::string state = box.path("state");

    BookFormTest() {
        // The test build of bxbook under its shipped name, its resource
        // module beside it, as in an installed program folder.
        fs::create_directories(programs);
        fs::create_directories(state);
        fs::copy_file(ulvtest::helperProgram("bookform_bxbook"), programs + "/bxbook");
        fs::copy_file(std::string(ULV_PROGRAM_DIR) + "/bxbookres.res", programs + "/bxbookres.res");
        box.setEnv("BXBOOK_TEST_STATE", state);
    }

    // The personal phone book, in the default personal folder.
    void writeBook() {
        const std::string folder = w32::folders::userData() + "/Phonebks";
        fs::create_directories(folder);
        bxbook::PhoneBookFile book;
        ASSERT_EQ(book.Create(w32::text::utf8ToUtf16(folder + "/Default.fpb"), u"Mine"), 1);
        book.Add(bxtest::entry("Dora", "Dahl", "0444"));
        book.Add(bxtest::entry("Ann", "Lee", "0111", "", "Acme", "ann@example.com"));
        book.Add(bxtest::entry("Cleo", "", "0333"));
        book.Add(bxtest::entry("Bert", "Berg", "0222"));
        book.Add(bxtest::entry("Žofie", "Čermáková", "+420 555"));
    }

    // Waits (bounded, the form's events going on) for the sheet of the
    // started bxbook; its rows, one "cell|cell|..." line each.
    std::vector<std::string> sheetRows() {
        std::string rows;
        const bool shown = QTest::qWaitFor(
            [&] {
                rows = ulvtest::readFile(state + "/shown");
                return !rows.empty();
            },
            20000);
        EXPECT_TRUE(shown) << "bxbook showed no sheet";
        std::vector<std::string> out;
        for (std::size_t at = 0; at < rows.size();) {
            const std::size_t end = rows.find('\n', at);
            out.push_back(rows.substr(at, end - at));
            at = end == std::string::npos ? rows.size() : end + 1;
        }
        return out;
    }

    // Chooses contacts by first name (or "cancel"), waits for bxbook to end
    // and then (bounded, the form's events going on) for what the hand-over
    // makes of the form: the contacts reach it after bxbook has ended.
    void answer(const std::string& chosen, const std::function<bool()>& landed, const char* what) {
        ASSERT_TRUE(ulvtest::writeFile(state + "/go", chosen));
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(state + "/ended"); }, ulvtest::kStartWaitMs))
            << "bxbook did not end after choosing " << what;
        fs::remove(state + "/shown");
        fs::remove(state + "/go");
        fs::remove(state + "/ended");
        if (landed) EXPECT_TRUE(QTest::qWaitFor(landed, ulvtest::kStartWaitMs)) << "the form did not get " << what;
    }
};

TEST_F(BookFormTest, ChosenContactsLandInToAndCcInTheSheetsOrder) {
    open(0);
    writeBook();
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.addressBooks().setProgramFolder(programs);
    EXPECT_TRUE(bxform::commandState(bxform::cmd::kPersonalAddressBook, frame.frameState(), core->data).enabled);

    // To: the sheet lists the personal book sorted by first name.
    QTest::mouseClick(frame.toButton(), Qt::LeftButton);
    std::vector<std::string> rows = sheetRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(0, 4), "Ann|");
    EXPECT_EQ(rows[1].substr(0, 5), "Bert|");
    EXPECT_EQ(rows[3].substr(0, 5), "Dora|");
    // While the sheet is open in the other process the form takes input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(frame.subjectField(), "Offer");
    EXPECT_EQ(frame.subjectField()->text(), QStringLiteral("Offer"));

    // Chosen in another order, they come in the sheet's.
    answer("Žofie\nDora\nAnn\n", [&] { return frame.message().recipients.to.size() >= 3; }, "three To contacts");
    EXPECT_EQ(faxNumbers(frame.message().recipients.to), (std::vector<std::string>{"0111", "0444", "+420 555"}));
    EXPECT_TRUE(frame.message().recipients.cc.empty());
    ASSERT_EQ(frame.message().recipients.to.size(), 3u);
    const CRecipData& ann = frame.message().recipients.to[0];
    EXPECT_EQ(ann.company, u"Acme");
    EXPECT_EQ(ann.email, u"ann@example.com");
    EXPECT_EQ(frame.message().recipients.to[2].lastName, u"Čermáková");
    EXPECT_EQ(frame.toBox()->items(),
              (QStringList{"'Lee, Ann' 0111;", "'Dahl, Dora' 0444;", "'Čermáková, Žofie' +420 555;"}));

    // Cc: a contact already listed gives its warning and is not added again.
    QTest::mouseClick(frame.ccButton(), Qt::LeftButton);
    ASSERT_EQ(sheetRows().size(), 5u);
    answer("Cleo\nAnn\n", [&] { return !frame.message().recipients.cc.empty() && !ui.boxes.empty(); },
           "the Cc contact and the warning");
    EXPECT_EQ(faxNumbers(frame.message().recipients.cc), std::vector<std::string>{"0333"});
    EXPECT_EQ(frame.ccBox()->items(), QStringList{"'Cleo' 0333;"});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, core->resources.format(2706, u"'Ann Lee'"));
    EXPECT_EQ(frame.message().recipients.to.size(), 3u);

    // The menu's command keeps the last list (Cc); a cancelled sheet sends nothing.
    auto* command = frame.findChild<QAction*>(QStringLiteral("cmd%1").arg(bxform::cmd::kPersonalAddressBook));
    ASSERT_NE(command, nullptr);
    command->trigger();
    ASSERT_EQ(sheetRows().size(), 5u);
    answer("cancel\n", {}, "cancel");
    command->trigger();
    ASSERT_EQ(sheetRows().size(), 5u);
    answer("Bert\n", [&] { return frame.message().recipients.cc.size() >= 2; }, "the second Cc contact");
    EXPECT_EQ(faxNumbers(frame.message().recipients.cc), (std::vector<std::string>{"0333", "0222"}));
    EXPECT_EQ(frame.message().recipients.to.size(), 3u);

    // The form is as usable as before.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(frame.subjectField(), " 2");
    EXPECT_EQ(frame.subjectField()->text(), QStringLiteral("Offer 2"));
}

TEST_F(BookFormTest, TheSmsFormTakesContactsFromBxbookToo) {
    open(1);
    writeBook();
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.addressBooks().setProgramFolder(programs);
    QTest::mouseClick(frame.toButton(), Qt::LeftButton);
    ASSERT_EQ(sheetRows().size(), 5u);
    answer("Bert\nCleo\n", [&] { return frame.message().recipients.to.size() >= 2; }, "two To contacts");
    EXPECT_EQ(faxNumbers(frame.message().recipients.to), (std::vector<std::string>{"0222", "0333"}));
    EXPECT_TRUE(frame.isEnabled());
}

}  // namespace
