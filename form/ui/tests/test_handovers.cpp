// What reaches the main window from other programs, under the offscreen
// platform: contacts from the address book program (one WM_COPYDATA each,
// sent from another process) landing in To or Cc in order, the request to
// close, the hand-over of a second start of bxform, and the gateway's
// address book through the SMTP gateway and the contacts module over a
// vCard folder and over a directory that never finishes its TLS handshake;
// a fax server that hangs up on the web-service gateway.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "bxform/formresources.h"
#include "bxform/startup.h"
#include "childrun.h"
#include "hangup_server.h"
#include "pipechild.h"
#include "mainframe.h"
#include "scripteddirectory.h"
#include "test_pki.h"
#include "ulvhlps/mutex.h"
#include "ulvhlps/registry.h"
#include "w32/process.h"
#include "w32/sync.h"
#include "w32/text.h"
#include "windowfixture.h"
#include "waits.h"

namespace {

using namespace bxform;
using bxformui::CMainFrame;
using windowtest::WindowTest;

std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

// Runs a program while the GUI thread's events go on (bounded).
int runWhileDispatching(const std::string& program, const std::vector<std::string>& args) {
    return formtest::runProgram(program, args, [] { QTest::qWait(10); });
}

std::string sendContact() { return ulvtest::helperProgram("bxform_sendcontact"); }
std::string id(const CMainFrame& f) { return std::to_string(w32::idFromHwnd(f.windowHandleId())); }

std::vector<std::u16string> numbers(const std::vector<CRecipData>& list) {
    std::vector<std::u16string> out;
    for (const auto& r : list) out.push_back(r.faxNumber);
    return out;
}

TEST_F(WindowTest, ContactsFromTheAddressBookProgramLandInToOrCc) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_NE(frame.windowHandleId(), nullptr);

    // The address book program lies in the program folder: the To button
    // starts it with the window's id; it sends the chosen contacts in order.
    const std::string folder = box.path("programs");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ulvtest::helperProgram("bxform_fakebook"), folder + "/bxbook");
    ulvtest::writeFile(folder + "/bxbook-contacts.txt", "Ann;Lee;0123\nBo;;0456\n;;0789\n");
    frame.addressBooks().setProgramFolder(folder);
    EXPECT_TRUE(commandState(cmd::kPersonalAddressBook, frame.frameState(), core->data).enabled);
    QTest::mouseClick(frame.toButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.message().recipients.to.size() == 3; }, ulvtest::kStartWaitMs));
    EXPECT_EQ(numbers(frame.message().recipients.to), (std::vector<std::u16string>{u"0123", u"0456", u"0789"}));
    EXPECT_EQ(frame.toBox()->items(), (QStringList{"'Lee, Ann' 0123;", "'Bo' 0456;", "0789;"}));

    // After the Cc button the next contacts go to Cc; one already listed
    // gives its warning and is not added again.
    ulvtest::writeFile(folder + "/bxbook-contacts.txt", "Cy;Mo;0999\nAnn;Lee;0123\n");
    QTest::mouseClick(frame.ccButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.message().recipients.cc.empty() && !ui.boxes.empty(); }, ulvtest::kStartWaitMs));
    EXPECT_EQ(numbers(frame.message().recipients.cc), std::vector<std::u16string>{u"0999"});
    EXPECT_EQ(ui.boxes[0].text, core->resources.format(2706, u"'Ann Lee'"));

    // The test sender of single records: a record of another size is
    // ignored; the main command keeps the last target list (Cc).
    EXPECT_EQ(runWhileDispatching(sendContact(), {id(frame), "Di", "Ro", "0555", "1091"}), 0);
    EXPECT_EQ(frame.message().recipients.cc.size(), 1u);
    EXPECT_EQ(runWhileDispatching(sendContact(), {id(frame), "Di", "Ro", "0555"}), 0);
    EXPECT_EQ(numbers(frame.message().recipients.cc), (std::vector<std::u16string>{u"0999", u"0555"}));
    EXPECT_EQ(frame.message().recipients.to.size(), 3u);

    // dwData 0x10246902 closes the form.
    EXPECT_EQ(runWhileDispatching(sendContact(), {id(frame), "", "", "", "0", "0x10246902"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, ulvtest::kStartWaitMs));
}

TEST_F(WindowTest, SecondStartHandsItsFileToTheRunningForm) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // This process is the running fax form: it holds the mode's mutex.
    ulvhlps::mutexobj mutex(names::kFaxMutex);
    ulvhlps::mutexlock lock(mutex, 1);

    const std::string file = box.path("report.txt");
    ulvtest::writeFile(file, "x");
    const std::string bxform = std::string(ULV_PROGRAM_DIR) + "/bxform";
    EXPECT_EQ(runWhileDispatching(bxform, {file}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core->data.attachmentCount() == 1; }, ulvtest::kStartWaitMs));
    EXPECT_EQ(core->data.attachment(0), w(file));
    EXPECT_TRUE(frame.attachmentList()->isVisible());
    EXPECT_EQ(frame.attachmentList()->items(), QStringList{"report.txt;"});
    bool found = true;
    formtest::getString("HKCU", keys::kOptions, names::kTempAttach, &found);
    EXPECT_FALSE(found);

    // An empty start only brings the running form forward; the form stays.
    EXPECT_EQ(runWhileDispatching(bxform, {}), 0);
    QTest::qWait(200);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(core->data.attachmentCount(), 1);

    // lParam 2 asks the fax form to close.
    const w32::UINT msg = w32::RegisterWindowMessageW(names::kFaxMessage);
    ASSERT_TRUE(w32::PostMessageW(w32::HWND_BROADCAST, msg, 0, kHandoverClose));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, ulvtest::kStartWaitMs));
}

TEST_F(WindowTest, GatewayAddressBookFillsTheListsThroughTheContactsModule) {
    const std::string contacts = box.path("contacts");
    std::filesystem::create_directories(contacts);
    ulvtest::writeFile(contacts + "/ann.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:Acme\r\n"
                       "TEL;TYPE=WORK,FAX:0123\r\nEND:VCARD\r\n");
    ulvtest::writeFile(contacts + "/bo.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ray;Bo;;;\r\nFN:Bo Ray\r\n"
                       "TEL;TYPE=WORK,FAX:0456\r\nEND:VCARD\r\n");
    ulvtest::writeFile(contacts + "/cy.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mo;Cy;;;\r\nFN:Cy Mo\r\n"
                       "TEL;TYPE=WORK,FAX:0789\r\nEND:VCARD\r\n");
    windowtest::app();
    configure(std::string(ULV_PROGRAM_DIR) + "/bxsmtpgw.cgw");
    formtest::setString("HKCU", u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client", u"ContactsPath", w(contacts));
    open(0, true);
    ASSERT_EQ(core->data.smtpGateway, 1);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(commandState(cmd::kGatewayAddressBook, frame.frameState(), core->data).enabled);

    // The picker opens inside the gateway; two of the three are chosen.
    // The contacts are read off the GUI thread while its events go on, so
    // the picker is looked for until it shows rather than at the first turn.
    auto choose = [&](std::vector<QString> names, int command) {
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* view = dialog ? dialog->findChild<QTableView*>() : nullptr;
            if (!view) return;
            poll.stop();
            for (int r = 0; r < view->model()->rowCount(); ++r)
                for (const auto& n : names)
                    if (view->model()->index(r, 0).data().toString() == n)
                        view->selectionModel()->select(view->model()->index(r, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ran = true;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(10);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* d = QApplication::activeModalWidget()) QMetaObject::invokeMethod(d, "reject");
        });
        guard.start(10000);
        frame.OnCommand(command);
        return ran;
    };
    EXPECT_TRUE(choose({"Ann Lee", "Cy Mo"}, cmd::kGatewayAddressBook));
    ASSERT_EQ(numbers(frame.message().recipients.to), (std::vector<std::u16string>{u"0123", u"0789"}));
    EXPECT_EQ(frame.message().recipients.to[0].company, u"Acme");
    EXPECT_EQ(frame.toBox()->items(), (QStringList{"'Lee, Ann' 0123;", "'Mo, Cy' 0789;"}));

    // The Cc box's menu command sends the next choice to Cc.
    EXPECT_TRUE(choose({"Bo Ray"}, cmd::kCcGatewayAddressBook));
    EXPECT_EQ(numbers(frame.message().recipients.cc), std::vector<std::u16string>{u"0456"});
    EXPECT_EQ(frame.ccBox()->items(), QStringList{"'Ray, Bo' 0456;"});
}

// The gateway's address book over a directory that takes the connection and
// never answers the ClientHello: while it is read, a box with a way out
// stands over the typed fax. Giving up leaves the fax as typed and tells
// nothing; left to run, the read ends at its time-out and the form's box
// tells the directory's reason after its own text. Should no box come, the
// directory lets go after a bound so that the test ends.
TEST_F(WindowTest, ScriptedDirectoryLeavesTheTypedFaxAndTellsWhy) {
    windowtest::app();
    mbtest::ScriptedDirectory directory(mbtest::ScriptedDirectory::Silent);
    configure(std::string(ULV_PROGRAM_DIR) + "/bxsmtpgw.cgw");
    formtest::setString("HKCU", u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client", u"ContactsLdapUri", w(directory.uri()));
    open(0, true);
    ASSERT_EQ(core->data.smtpGateway, 1);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.toBox()->typingBox()->setText("0123");
    frame.subjectField()->setText("Figures");
    frame.body()->setPlainText("Hello");
    auto typedFaxKept = [&] {
        return frame.isVisible() && frame.toBox()->items() == QStringList{"0123;"} &&
               frame.subjectField()->text() == "Figures" && frame.body()->toPlainText() == "Hello";
    };

    bool giveUp = true;
    bool boxShown = false;
    bool keptMeanwhile = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (boxShown || !box || !box->isVisible()) return;
        boxShown = true;
        // The typed number becomes To's entry when the typing box loses the
        // focus to the box, which comes after the box shows: what is kept is
        // looked at once the box has the focus.
        ulvtest::waitUntil([&] {
            QApplication::processEvents();
            return QApplication::activeWindow() == box;
        });
        keptMeanwhile = typedFaxKept();
        if (giveUp) box->close();
    });
    poll.start(10);
    QTimer::singleShot(25000, &frame, [&] { directory.release(); });

    ui.boxes.clear();
    frame.OnCommand(cmd::kGatewayAddressBook);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(keptMeanwhile);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(typedFaxKept());

    giveUp = false;
    boxShown = keptMeanwhile = false;
    frame.OnCommand(cmd::kGatewayAddressBook);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(keptMeanwhile);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              core->resources.text(4005) + u"\n\n" + w(directory.uri()) + u": timed out after 10 s");
    EXPECT_TRUE(typedFaxKept());
}

// A fax server (or a proxy before it) that hangs up while the fax goes out
// through bxwsapi.cgw: the form says the fax could not be sent and keeps it
// as typed, its attachment included, for another try. The form leaves
// SIGPIPE at its default, as bxform does; run in a child so that a signal
// ends only it.
TEST_F(WindowTest, FaxServerThatHangsUpLeavesTheTypedFax) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    const std::string folder = box.path("wsgateway");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    std::filesystem::copy_file(std::string(ULV_PROGRAM_DIR) + "/bxwsapi.cgw", folder + "/bxwsapi.cgw");
    std::filesystem::copy_file(pki.caFile, folder + "/cacerts.pem");
    configure(folder + "/bxwsapi.cgw");
    open(0, true);
    ulvtest::defaultPipeSignal();
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const std::string page = box.path("page.tif");
    ulvtest::writeFile(page, std::string(4u << 20, 'F'));
    frame.toBox()->typingBox()->setText("0123");
    frame.subjectField()->setText("Figures");
    frame.body()->setPlainText("Hello");
    ASSERT_TRUE(frame.AddAttEntry(QString::fromStdString(page), 1));
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        loopback::HangUpServer server(pki.serverPem, when);
        formtest::setString("HKCU", keys::kClientConfig, u"ServerUrl", w(server.url()));
        ui.boxes.clear();
        EXPECT_FALSE(frame.OnFaxSend());
        EXPECT_GE(server.handshakes(), 1);
        EXPECT_TRUE(frame.isVisible());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find(core->resources.text(ids::kWsConnect)), std::u16string::npos);
        EXPECT_EQ(frame.toBox()->items(), QStringList{"0123;"});
        EXPECT_EQ(frame.subjectField()->text(), "Figures");
        EXPECT_EQ(frame.body()->toPlainText(), "Hello");
        EXPECT_NE(frame.attachmentList()->item(0), nullptr);
    }
}

}  // namespace
