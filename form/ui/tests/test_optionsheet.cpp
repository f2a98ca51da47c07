// The options sheet, the connection pages and the sender dialog under the
// offscreen platform, with copies of the test gateway as the installed
// gateway files: settings written on OK, the gateway switch through the
// page (and its failure), the connection test, masked passwords, and the
// online form's cover pages from a loopback fax web service.
#include <gtest/gtest.h>

#include "ulvsoap/runtime.h"  // before any generated header
#include "FaxWSLoopH.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bindingdialogs.h"
#include "bxform/commandstate.h"
#include "bxform/formcore.h"
#include "connectionwidgets.h"
#include "childrun.h"
#include "formfixture.h"
#include "hangup_server.h"
#include "pipechild.h"
#include "loopback_server.h"
#include "mainframe.h"
#include "messagewidgets.h"
#include "optionfixture.h"
#include "optionsheet.h"
#include "resetpeer.h"
#include "senderemaildialog.h"
#include "sheetfixture.h"
#include "test_client.h"
#include "test_pki.h"
#include "testgateway_client.h"
#include "windowfixture.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/text.h"
#include "waits.h"

namespace {

using namespace bxform;
using bxformui::CFaxOptPropSheet;

using windowtest::app;
using sheettest::control;
using sheettest::SheetTest;
using sheettest::w;

// A server on 127.0.0.1 that takes connections and never answers (they
// wait in its backlog, TLS handshake and all).
class SilentPeer {
public:
    // The address is zeroed, so the port asked for is 0 and the system picks a free one;
    // getsockname() then tells which. A failure at any step leaves port_ at 0, which the test
    // checks before using the server.
    SilentPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The order matters: each step needs the one before it, and the chain stops at the first
        // failure. There is no accept(), yet clients connect, because the system completes
        // connections for a listening socket by itself.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor; a copy would close the same one twice.
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(SheetTest, OptionsCommandWritesTheSettings) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    bxformui::CMainFrame frame(*core);
    frame.show();
    bool ran = false;
    // The frame hands over the sheet before it runs, which is the only point where the test can
    // reach it: OnCommand() below does not return until the sheet has closed.
    frame.prepareSheet = [&](CFaxOptPropSheet& sheet) {
        // Fires once the sheet's own event loop runs. With the sheet as context object the timer
        // is dropped if the sheet dies first.
        QTimer::singleShot(0, &sheet, [&] {
            ran = true;
            EXPECT_EQ(sheet.pageKinds(),
                      (std::vector<OptionPage>{OptionPage::Message, OptionPage::Schedule, OptionPage::ServerConnection}));
            EXPECT_EQ(sheet.windowTitle(), QString::fromStdU16String(text(104)));
            auto* cover = sheet.page(OptionPage::Message);
            auto* schedule = sheet.page(OptionPage::Schedule);
            auto* server = sheet.page(OptionPage::ServerConnection);
            control<QCheckBox>(cover, 1008)->setChecked(true);
            // The colon is not allowed in a cover name; it stays in place until the first accept()
            // has to refuse it.
            control<QComboBox>(cover, 1047)->setEditText("Bad:Name");
            control<QComboBox>(cover, 1014)->setCurrentIndex(1);
            // Bringing a page to the front is part of the test, because a page that was never
            // shown is left out when the sheet is accepted.
            sheet.tabs()->setCurrentWidget(schedule);
            // The blanks around the code are there to be trimmed: "B-42" is what gets stored.
            control<QLineEdit>(schedule, 1045)->setText("  B-42 ");
            control<QComboBox>(schedule, 1007)->setCurrentIndex(2);
            // click() acts as the user does and emits clicked(), which setChecked() does not.
            control<QCheckBox>(schedule, 1019)->click();
            sheet.tabs()->setCurrentWidget(server);
            EXPECT_TRUE(control<QRadioButton>(server, 1068)->isChecked());
            EXPECT_FALSE(control<QLineEdit>(server, 1093)->isVisibleTo(server));
            control<QLineEdit>(server, 1079)->setText("mail2.example.com");
            // Control numbers are unique only within a page: 1014 is a combo box on the message
            // page and the port field here.
            control<QLineEdit>(server, 1014)->setText("2525");
            control<QCheckBox>(server, 1075)->click();
            auto* password = control<QLineEdit>(server, 1082);
            EXPECT_TRUE(password->isEnabled());
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            control<QLineEdit>(server, 1081)->setText("acct");
            password->setText("s3cret");
            // A forbidden character keeps the sheet open with 2600.
            sheet.accept();
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_TRUE(boxShown(text(2600)));
            control<QComboBox>(cover, 1047)->setEditText("Quarterly");
            // The second try keeps everything entered before the refusal; only the cover name was
            // changed in between.
            sheet.accept();
        });
    };
    // Blocks until the timer's function has closed the sheet, so from here on the settings are
    // final. `ran` proves that the function was called at all.
    frame.OnCommand(cmd::kFaxOptions);
    ASSERT_TRUE(ran);
    // The chosen name is written twice, as the last selection and as the first entry of the
    // history.
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CPLastSel"), u"Quarterly");
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CP0"), u"Quarterly");
    // Preset to a value that neither check expects, so a read that stored nothing would be
    // noticed.
    w32::DWORD v = 9;
    ASSERT_TRUE(formtest::getDword("HKCU", keys::kOptions, u"Resolution", &v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(formtest::getString("HKCU", keys::kOptions, u"BillingCode"), u"B-42");
    EXPECT_EQ(core->data.priorityLow, 1);
    EXPECT_EQ(core->data.scheduleOn, 1);
    EXPECT_EQ(core->data.coverPage, u"Quarterly");
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"smtp"), u"mail2.example.com");
    ASSERT_TRUE(formtest::getDword("HKCU", keys::kIntranet, u"smtpport", &v));
    EXPECT_EQ(v, 2525u);
    // The password is stored scrambled, never in the clear.
    const std::string stored = w32::text::utf16ToUtf8(formtest::getString("HKCU", keys::kIntranet, u"smtp_password"));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    // The buffer has the length of the scrambled text, and the comparison goes through c_str(), so
    // zero bytes left over after the clear text do not count.
    std::string clear(stored.size(), '\0');
    ulvhlps::hlp_scrambler::unscramblestring(stored.c_str(), clear.data());
    EXPECT_STREQ(clear.c_str(), "s3cret");
    frame.close();
}

// Does without open() and builds the core by hand, because the binding itself is under test: it
// must start with a known gateway file but without its mail settings.
TEST_F(SheetTest, BindingCompletesTheMailSettingsInTheSheet) {
    app();
    gw.configure({"description=Brevonix SMTP Gateway", "caps=0,2,4,6,7"});
    formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
    formtest::setString("HKCU", keys::kClient, u"clientgateway", w(prog.addGateway("bxsmtpgw.cgw")));
    core = std::make_unique<CFormCore>(ui, &dialogs, 0);
    // The core is given the dialogs before they know the core, so they are tied to it here, ahead
    // of the bind() that uses them.
    dialogs.attach(core.get());
    core->programFolder = prog.dir();
    // The binding keeps a program folder of its own, set apart from the core's.
    core->binding->setProgramFolder(prog.dir());
    ASSERT_TRUE(core->loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    bool shown = false;
    // Queued ahead of bind(), which blocks in the modal sheet. A failed ASSERT in here leaves only
    // this function, so `shown` is checked again after the call.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CFaxOptPropSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        shown = true;
        // During the binding the sheet has a single page, the server's, instead of the three that
        // the options command offers.
        EXPECT_EQ(sheet->pageKinds(), std::vector<OptionPage>{OptionPage::ServerConnection});
        auto* page = sheet->page(OptionPage::ServerConnection);
        control<QLineEdit>(page, 1009)->setText("ann@example.com");
        control<QLineEdit>(page, 1079)->setText("mail.example.com");
        sheet->accept();
    });
    // The sheet runs inside this call: bind() asks for the missing settings, and with them
    // accepted it goes on and succeeds.
    EXPECT_EQ(core->bind(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"smtp"), u"mail.example.com");
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"sender"), u"ann@example.com");
}

TEST_F(SheetTest, PagesNeverShownDoNotApply) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    CFaxOptPropSheet sheet(*core);
    sheet.SetupPages(false);
    sheet.show();
    // Left empty on a page the user never opened: no 2601, nothing stored from it.
    control<QLineEdit>(sheet.page(OptionPage::ServerConnection), 1079)->setText("");
    // Set by code while the page stays behind the first one, so the value is in the control but
    // must not reach the form's data.
    control<QLineEdit>(sheet.page(OptionPage::Schedule), 1045)->setText("X");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.boxes.empty());
    // The host from before the sheet; had the unseen page been applied, the emptied field would
    // have replaced it or raised a box.
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"smtp"), u"mail.example.com");
    EXPECT_EQ(core->data.billingCodeText(), u"");
}

TEST_F(SheetTest, ServerPageTestsAndSwitchesOnlyWhenTheNewGatewayBinds) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    // Kept to prove later that the failed switch left the stored path alone.
    const std::u16string smtpPath = formtest::getString("HKCU", keys::kClient, u"clientgateway");
    CFaxOptPropSheet sheet(*core);
    sheet.SetupPages(false);
    sheet.show();
    auto* page = sheet.page(OptionPage::ServerConnection);
    ASSERT_NE(page, nullptr);
    sheet.tabs()->setCurrentWidget(page);
    // The click swaps the two sets of fields, the web service's host for the mail server's.
    // isVisibleTo() asks about the field within its page, whatever the state of the windows above.
    control<QRadioButton>(page, 1099)->click();
    EXPECT_TRUE(control<QLineEdit>(page, 1093)->isVisibleTo(page));
    EXPECT_FALSE(control<QLineEdit>(page, 1079)->isVisibleTo(page));
    EXPECT_EQ(control<QLineEdit>(page, 1093)->text(), "127.0.0.1");
    EXPECT_EQ(control<QLineEdit>(page, 1097)->text(), "8555");
    control<QLineEdit>(page, 1093)->setText("fax.example.com");
    control<QLineEdit>(page, 1097)->setText("8443");
    control<QCheckBox>(page, 1098)->setChecked(true);

    // No bxwsapi.cgw: the test does nothing visible; the stand-in answers.
    control<QPushButton>(page, 1094)->click();
    EXPECT_TRUE(ui.boxes.empty());
    prog.addTestConnection();
    box.setEnv("ULV_TESTWSAPI_ANSWER", "1");
    control<QPushButton>(page, 1094)->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text(3));
    EXPECT_EQ(ui.boxes[0].caption, text(134));
    box.setEnv("ULV_TESTWSAPI_ANSWER", "0");
    control<QPushButton>(page, 1094)->click();
    EXPECT_EQ(ui.boxes.back().text, text(4));
    EXPECT_EQ(ulvtest::readFile(gw.dir() + "/testconnection.txt"),
              "https://fax.example.com:8443\nhttps://fax.example.com:8443\n");

    // The stand-in is no gateway: the switch fails, nothing is written, the
    // form keeps its gateway and stays open.
    ui.boxes.clear();
    // Accepting tries to bind the new gateway before anything is written, so a failure leaves the
    // stored path, the form's data and the loaded gateway as they were.
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(ui.exits.empty());
    EXPECT_TRUE(boxShown(text(ids::kGatewayUnusable)));
    EXPECT_EQ(formtest::getString("HKCU", keys::kClient, u"clientgateway"), smtpPath);
    EXPECT_EQ(core->data.smtpGateway, 1);
    // Checks the live binding besides the settings: the old gateway must still be loaded, or the
    // open form could no longer send.
    EXPECT_TRUE(core->binding->first.loaded());

    // A real gateway there: bound, then stored, then the URL.
    prog.addGateway("bxwsapi.cgw");
    gw.configure({"description=Ulv Brevonix WS API Fax Service Gateway", "caps=0,2,4,6,7"});
    // The same sheet is accepted again without typing anything anew; its fields outlived the
    // failed switch.
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(formtest::getString("HKCU", keys::kClient, u"clientgateway"), w(prog.dir() + "/bxwsapi.cgw"));
    EXPECT_EQ(formtest::getString("HKCU", keys::kClientConfig, u"ServerUrl"), u"https://fax.example.com:8443");
    EXPECT_EQ(core->data.wsApi, 1);
}

TEST_F(SheetTest, ConnectionTestRunsOffTheWindowAndCancelKeepsThePage) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    CFaxOptPropSheet sheet(*core);
    const std::string stall = box.path("stall");
    ulvtest::writeFile(stall, "");
    auto* page = serverPageWithStallingTest(sheet, stall);

    // The click does not return until the call has ended or been cancelled, so
    // cancelWhileRunning() has to press Cancel from within it.
    EXPECT_TRUE(windowtest::cancelWhileRunning(&sheet, [&] { control<QPushButton>(page, 1094)->click(); }, [&] {
        EXPECT_TRUE(sheet.isVisible());
    }));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(control<QLineEdit>(page, 1093)->text(), "fax.example.com");
    EXPECT_TRUE(control<QRadioButton>(page, 1099)->isChecked());
    // The gateway's test cannot be stopped; its late answer is dropped.
    std::filesystem::remove(stall);
    ASSERT_TRUE(windowtest::workersEnded());
    QApplication::processEvents();
    EXPECT_TRUE(ui.boxes.empty());

    // Answered, the box comes as before, without an icon.
    control<QPushButton>(page, 1094)->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text(3));
    EXPECT_EQ(ui.boxes[0].style, MB_OK);
    // Takes the variable out of the process environment, where it would go on stalling later
    // connection tests.
    box.setEnv("ULV_TESTWSAPI_STALL", std::nullopt);
}

// Escape while the call's box shows cancels the call only, whether the
// keyboard focus is in the box or still in the sheet (as without a window
// manager): the sheet stays with what the user typed.
TEST_F(SheetTest, EscapeCancelsTheCallOnlyWhereverTheFocusIs) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    CFaxOptPropSheet sheet(*core);
    const std::string stall = box.path("stall");
    auto* page = serverPageWithStallingTest(sheet, stall);
    // Both rounds use the same sheet, so the second also shows that the first Escape left it
    // usable.
    for (bool inSheet : {true, false}) {
        SCOPED_TRACE(inSheet ? "focus in the sheet" : "focus in the box");
        ui.boxes.clear();
        // Made afresh in each round, as the previous round removed it to let its worker end.
        ulvtest::writeFile(stall, "");
        bool shown = false, cancelled = false;
        // The click further down blocks, so the key has to come from a timer that fires inside the
        // call's event loop.
        QTimer::singleShot(0, [&] {
            // Escape counts only once the box is on screen; the wait keeps events running, so the
            // box can appear meanwhile.
            shown = QTest::qWaitFor([] {
                auto* b = bxformui::CBackgroundCall::current();
                return b && b->isVisible();
            }, ulvtest::kStartWaitMs);
            if (shown) {
                QProgressDialog* callBox = bxformui::CBackgroundCall::current();
                QWidget* target = inSheet ? static_cast<QWidget*>(control<QLineEdit>(page, 1093)) : callBox;
                QTest::keyClick(target, Qt::Key_Escape);
                cancelled = callBox->wasCanceled();
            }
            // Not cancelled, the call would wait on: let the worker end.
            if (!cancelled) std::filesystem::remove(stall);
        });
        control<QPushButton>(page, 1094)->click();
        // The call has returned but its worker may still be waiting on the file; this lets it go.
        std::filesystem::remove(stall);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(cancelled);
        // A QDialog closes on Escape by default, so an Escape that got through to the sheet would
        // show here.
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(control<QLineEdit>(page, 1093)->text(), "fax.example.com");
        // The worker must be gone before the next round creates the file again, or it could be
        // held a second time.
        ASSERT_TRUE(windowtest::workersEnded());
        QApplication::processEvents();
        EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? std::string() : w32::text::utf16ToUtf8(ui.boxes[0].text));
    }
    box.setEnv("ULV_TESTWSAPI_STALL", std::nullopt);
}

// Escape held down from the box's time on goes on repeating into the sheet
// once the box has gone: the repeats and the release do nothing there,
// also a repeat whose release looked real (a press at the very time of the
// last release); the next fresh press closes the sheet as always.
TEST_F(SheetTest, EscapeHeldOverTheBoxReachesTheSheetOnlyPressedAfresh) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    CFaxOptPropSheet sheet(*core);
    const std::string stall = box.path("stall");
    auto* page = serverPageWithStallingTest(sheet, stall);
    auto* host = control<QLineEdit>(page, 1093);
    // The keys are sent to this field, so an Escape that nobody stops travels up from it to the
    // sheet, as real typing would.
    host->setFocus();
    // A key event as the window system gives it, at `time` ms (a press
    // after the shortcut check; the sheet has no shortcut).
    auto key = [&](QEvent::Type type, bool repeat, ulong time) {
        // Qt offers a press as ShortcutOverride before it delivers the KeyPress, so the sheet sees
        // both here, with the same time and repeat flag.
        if (type == QEvent::KeyPress) {
            QKeyEvent check(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
            check.setTimestamp(time);
            QApplication::sendEvent(host, &check);
        }
        QKeyEvent e(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        // The times are given and not taken from the clock, so the outcome depends on the gaps in
        // the table and not on how fast the test runs.
        e.setTimestamp(time);
        QApplication::sendEvent(host, &e);
    };
    ulvtest::writeFile(stall, "");
    bool shown = false, cancelled = false;
    QTimer::singleShot(0, [&] {
        shown = QTest::qWaitFor([] {
            auto* b = bxformui::CBackgroundCall::current();
            return b && b->isVisible();
        }, ulvtest::kStartWaitMs);
        // The one real press, at 1000 ms: it cancels the call, and the steps below carry on from
        // this same key being held.
        if (shown) key(QEvent::KeyPress, false, 1000);
        cancelled = shown && bxformui::CBackgroundCall::current()->wasCanceled();
        if (!cancelled) std::filesystem::remove(stall);
    });
    control<QPushButton>(page, 1094)->click();
    std::filesystem::remove(stall);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(cancelled);

    // Two signs mark a repeat: its flag, or a press at the very time of the last release. At 1580
    // the flag is missing but release and press coincide, so the sheet stays. The press at 2400
    // comes 800 ms after the release at 1600 and closes it.
    const struct Step {
        const char* what;
        QEvent::Type type;
        bool repeat;
        ulong time;
        bool sheetStays;
    } steps[] = {
        {"first repeat's release", QEvent::KeyRelease, true, 1500, true},
        {"first repeat", QEvent::KeyPress, true, 1500, true},
        {"second repeat's release", QEvent::KeyRelease, true, 1540, true},
        {"second repeat", QEvent::KeyPress, true, 1540, true},
        {"a repeat's release that looked real", QEvent::KeyRelease, false, 1580, true},
        {"the repeat after it", QEvent::KeyPress, false, 1580, true},
        {"the key let go", QEvent::KeyRelease, false, 1600, true},
        {"a fresh press", QEvent::KeyPress, false, 2400, false},
    };
    // The steps depend on their order, as each press is judged by the events before it.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        key(s.type, s.repeat, s.time);
        EXPECT_EQ(sheet.isVisible(), s.sheetStays);
    }
    // The sheet was closed by the last Escape, as a rejection, and not by one of the earlier
    // steps.
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(host->text(), "fax.example.com");
    ASSERT_TRUE(windowtest::workersEnded());
    box.setEnv("ULV_TESTWSAPI_STALL", std::nullopt);
}

TEST_F(SheetTest, OnlineCallsToASilentServerCanBeCancelled) {
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    // The authorities have to lie beside the form, or the cover list would not be asked for and
    // there would be nothing to cancel.
    std::filesystem::copy_file(pki.caFile, prog.dir() + "/cacerts.pem");
    SilentPeer silent;
    ASSERT_GT(silent.port(), 0);
    box.setEnv("BXOSTAGING", "1");
    // The service's live and test host and the web site's test host all lead to the silent server,
    // so neither call can get an answer.
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", silent.hostAndPort()));
    ASSERT_TRUE(loopback::setServiceSetting("ServiceTestHost", silent.hostAndPort()));
    ASSERT_TRUE(loopback::setServiceSetting("WebTestHost", silent.hostAndPort()));
    formtest::setString("HKCU", keys::kOnx, u"userid", u"ann");
    open("onx.cgw", "Ulv Online Fax Service Gateway", 1);
    // The password reset takes its authorities from this field of the core.
    core->resetHttp.caFile = pki.caFile;

    // The cover list, asked when the page opens with an empty history.
    QWidget window;
    window.show();
    CFaxOptPropSheet sheet(*core);
    // SetupPages() makes the call itself, before the sheet is shown, so a plain window stands by
    // as the one that Cancel is tried on.
    EXPECT_TRUE(windowtest::cancelWhileRunning(&window, [&] { sheet.SetupPages(false); }));
    ASSERT_TRUE(windowtest::workersEnded());  // the connection was shut down
    auto* cover = sheet.page(OptionPage::Message);
    ASSERT_NE(cover, nullptr);
    // The page is built all the same, only with an empty list.
    EXPECT_EQ(control<QComboBox>(cover, 1047)->count(), 0);
    // Starts true so that the false below must come from the lookup: a cancelled call leaves no
    // history entry, not even an empty one.
    bool found = true;
    formtest::getString("HKCU", keys::kCpHistory, u"CP0", &found);
    EXPECT_FALSE(found);

    // The password reset: Cancel stops the transfer; no box, the page as it was.
    sheet.show();
    auto* online = sheet.page(OptionPage::OnlineConnection);
    sheet.tabs()->setCurrentWidget(online);
    control<QLineEdit>(online, 1009)->setText("ann@example.com");
    // The reset blocks inside the click in the same way as the cover list did inside SetupPages().
    EXPECT_TRUE(windowtest::cancelWhileRunning(&sheet, [&] { control<QPushButton>(online, 1069)->click(); }));
    ASSERT_TRUE(windowtest::workersEnded());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(control<QLineEdit>(online, 1009)->text(), "ann@example.com");
    EXPECT_EQ(control<QLineEdit>(online, 1007)->text(), "ann");
    box.setEnv("BXOSTAGING", std::nullopt);
}

TEST_F(SheetTest, SenderDialogChecksAndConfirmsCancel) {
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    bxformui::CEnterEmailAddressDlg dialog(*core);
    dialog.show();
    EXPECT_EQ(dialog.addressField()->text(), "ann@example.com");
    // Each lacks something: text before the @, text after it, both, or the @ itself. "ann" comes
    // last and is the text that must survive the refused Cancel.
    for (const char* bad : {"@", "@b", "ann@", "ann"}) {
        ui.boxes.clear();
        dialog.addressField()->setText(bad);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_TRUE(boxShown(text(2607))) << bad;
    }
    // Cancel asks; No keeps the dialog with its text.
    ui.answer = IDNO;
    // With the answer No, reject() only asks and then returns, leaving the dialog open.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.boxes.back().text, core->resources.format(2608, text(134).c_str(), text(134).c_str()));
    EXPECT_EQ(dialog.addressField()->text(), "ann");
    // Passes the check although it has a second @ and blanks at both ends, and it is stored
    // exactly as typed, untrimmed.
    dialog.addressField()->setText(" a@b@c ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(core->data.senderEmail, u" a@b@c ");
    EXPECT_EQ(formtest::getString("HKCU", keys::kIntranet, u"sender"), u" a@b@c ");

    // Through the binding's dialogs: Cancel answered Yes fails the binding.
    ui.answer = IDYES;
    // showSenderEmailDialog() blocks in its dialog, so the Cancel is queued first and finds the
    // dialog as the active modal window.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_FALSE(dialogs.showSenderEmailDialog());
}

// A service (or a proxy before it) that hangs up on the cover-list call:
// the sheet opens without the list and the form goes on. The form leaves
// SIGPIPE at its default, as bxform does; run in a child so that a signal
// ends only it.
TEST_F(SheetTest, OnlineServiceThatHangsUpLeavesTheSheetWithoutItsCoverList) {
    LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD();
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    std::filesystem::copy_file(pki.caFile, prog.dir() + "/cacerts.pem");
    // Without this variable the cover-list call goes to ServiceHost, the setting that the loop
    // below points at each server.
    box.setEnv("BXOSTAGING", std::nullopt);
    formtest::setString("HKCU", keys::kOnx, u"userid", u"ann");
    open("onx.cgw", "Ulv Online Fax Service Gateway", 1);
    ASSERT_EQ(core->data.onlineService, 1);
    ulvtest::defaultPipeSignal();
    // Three moments of hanging up, each with a server and a sheet of its own. The history stays
    // empty as no list arrives, so every new sheet asks again.
    for (loopback::HangUp when :
         {loopback::HangUp::AfterHandshake, loopback::HangUp::AfterHeaders, loopback::HangUp::RefuseUpload}) {
        SCOPED_TRACE(loopback::hangUpName(when));
        loopback::HangUpServer service(pki.serverPem, when);
        ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", service.hostAndPort()));
        CFaxOptPropSheet sheet(*core);
        sheet.SetupPages(false);
        sheet.show();
        // Proves that the sheet reached the service; without it an empty list could also mean that
        // no call was made.
        EXPECT_GE(service.handshakes(), 1);
        auto* cover = sheet.page(OptionPage::Message);
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(control<QComboBox>(cover, 1047)->count(), 0);
        EXPECT_TRUE(sheet.isVisible());
    }
}

TEST_F(SheetTest, OnlineFormFetchesItsCoverPages) {
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    std::filesystem::copy_file(pki.caFile, prog.dir() + "/cacerts.pem");
    loopback::LoopbackServer service(loopback::Schema::Fax, pki.serverPem);
    box.setEnv("BXOSTAGING", std::nullopt);
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", service.hostAndPort()));
    loopback::clearHandlers();
    std::string seenUser;
    // The answer comes from this function, which also notes the user it was asked for, so the test
    // can check that the stored user id was sent.
    loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
        "GetFaxCoverList", [&](struct soap* s, auto& request, auto& response) {
            seenUser = request.UserID;
            response.return_ = true;
            response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
            // Names have the form "name.number". "Memo" has no number and is dropped, which leaves
            // Standard and Legal in the list.
            for (const char* name : {"Standard.12", "Memo", "Legal.3"}) {
                auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
                cover->FaxCoverName = name;
                response.FaxCoverList->item.push_back(cover);
            }
            return SOAP_OK;
        });
    formtest::setString("HKCU", keys::kOnx, u"userid", u"ann");
    open("onx.cgw", "Ulv Online Fax Service Gateway", 1);
    ASSERT_EQ(core->data.onlineService, 1);

    CFaxOptPropSheet sheet(*core);
    sheet.SetupPages(false);
    EXPECT_EQ(sheet.pageKinds(), (std::vector<OptionPage>{OptionPage::Message, OptionPage::OnlineConnection}));
    sheet.show();
    EXPECT_EQ(seenUser, "ann");
    auto* cover = sheet.page(OptionPage::Message);
    auto* combo = control<QComboBox>(cover, 1047);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Standard");
    // The number after the dot travels as the item's data: "Legal.3" is now item 1 and carries 3.
    EXPECT_EQ(combo->itemData(1).toInt(), 3);
    EXPECT_EQ(control<QLabel>(cover, 1066)->text(), QString::fromStdU16String(text(105)));
    // For the online service the resolution cannot be chosen on this page.
    EXPECT_FALSE(control<QComboBox>(cover, 1014)->isEnabled());
    combo->setCurrentIndex(1);

    auto* online = sheet.page(OptionPage::OnlineConnection);
    sheet.tabs()->setCurrentWidget(online);
    EXPECT_TRUE(control<QRadioButton>(online, 1067)->isChecked());
    EXPECT_EQ(control<QLineEdit>(online, 1011)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(online, 1007)->text(), "ann");
    // SMTP hides the cover group through the notification; back again shows it.
    control<QRadioButton>(online, 1068)->click();
    EXPECT_FALSE(control<QWidget>(cover, 1037)->isVisibleTo(cover));
    control<QRadioButton>(online, 1067)->click();
    EXPECT_TRUE(control<QWidget>(cover, 1037)->isVisibleTo(cover));

    // The reset button asks the loopback web site.
    formtest::ResetPeer site(box.path("site"), pki.serverPem);
    ASSERT_GT(site.port(), 0);
    // Turned on only now, after the cover list came from ServiceHost: with it the reset goes to
    // WebTestHost.
    box.setEnv("BXOSTAGING", "1");
    ASSERT_TRUE(loopback::setServiceSetting("WebTestHost", "127.0.0.1:" + std::to_string(site.port())));
    core->resetHttp.caFile = pki.caFile;
    // The site's "-2" leads to text 110 with the address filled in.
    site.answer(200, "-2");
    control<QLineEdit>(online, 1009)->setText("ann@example.com");
    control<QPushButton>(online, 1069)->click();
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, core->resources.format(110, u"ann@example.com"));
    box.setEnv("BXOSTAGING", std::nullopt);

    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The list shows "Legal", but the full "Legal.3" is stored, so the number is not lost.
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CPLastSel"), u"Legal.3");
    EXPECT_EQ(core->data.coverPage, u"Legal.3");
    // The second history slot, since the dropped "Memo" takes up none.
    EXPECT_EQ(formtest::getString("HKCU", keys::kCpHistory, u"CP1"), u"Legal.3");
    // The handler refers to seenUser, a local of this test, so it must be gone before the test
    // returns.
    loopback::clearHandlers();
}

// A cancelled cover-list call never stores its answer, whenever the answer
// comes: the Cancel before the service answers, a few turns of the window's
// events after it, or once the worker has ended but before the call has
// seen it. An answer that ends the call before any Cancel is stored.
TEST_F(SheetTest, ACancelledCoverListNeverStoresItsAnswer) {
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    std::filesystem::copy_file(pki.caFile, prog.dir() + "/cacerts.pem");
    loopback::LoopbackServer service(loopback::Schema::Fax, pki.serverPem);
    box.setEnv("BXOSTAGING", std::nullopt);
    ASSERT_TRUE(loopback::setServiceSetting("ServiceHost", service.hostAndPort()));
    loopback::clearHandlers();
    // The n-th call is answered once `released` reaches n.
    std::atomic<int> calls{0}, released{0};
    loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
        "GetFaxCoverList", [&](struct soap* s, auto&, auto& response) {
            // The handler runs on the server's side while the test drives the window, hence the
            // atomic counters. Each call takes its own number and waits for `released` to reach
            // it, for ten seconds at most.
            const int mine = ++calls;
            ulvtest::waitUntil([&] { return released >= mine; }, std::chrono::seconds(10));
            response.return_ = true;
            response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
            auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
            cover->FaxCoverName = "Late One.1";
            response.FaxCoverList->item.push_back(cover);
            return SOAP_OK;
        });
    formtest::setString("HKCU", keys::kOnx, u"userid", u"ann");
    // An entry in the history keeps SetupPages() from asking the service, so the first call is
    // made by the check box in the loop.
    formtest::setString("HKCU", keys::kCpHistory, u"CP0", u"Old One.1");
    open("onx.cgw", "Ulv Online Fax Service Gateway", 1);
    CFaxOptPropSheet sheet(*core);
    sheet.SetupPages(false);  // the history has an entry: nothing is asked
    sheet.show();
    auto* page = sheet.page(OptionPage::Message);
    auto* useCover = control<QCheckBox>(page, 1008);
    auto* combo = control<QComboBox>(page, 1047);
    ASSERT_EQ(calls, 0);

    // lag: turns of the window's events from the answer to the Cancel, or
    // (from kMs on) milliseconds; kBefore: the Cancel while the service
    // holds its answer back (which comes once the call has returned);
    // kAfterTheWorker: the Cancel once the worker has ended; kNever: no Cancel.
    constexpr int kBefore = -1, kAfterTheWorker = 1000, kNever = 1001, kMs = 2000;
    // The lags go from a Cancel before the answer to none at all; the middle ones aim at the
    // moment when answer and Cancel cross.
    const int lags[] = {kBefore, 0, 1, 5, 100, kMs + 1, kMs + 3, kMs + 10, kMs + 30, kAfterTheWorker, kNever};
    int cancelledRuns = 0, storedRuns = 0, n = 0;
    for (int round = 0; round < 6; ++round) {
        for (const int lag : lags) {
            SCOPED_TRACE("lag " + std::to_string(lag) + ", round " + std::to_string(round));
            // An earlier run may have stored "Late One.1", so the old entry is put back before
            // each run.
            formtest::setString("HKCU", keys::kCpHistory, u"CP0", u"Old One.1");
            ++n;
            // These two need the answer without any Cancel in its way, so it is released before
            // the call is made.
            if (lag == kAfterTheWorker || lag == kNever) released = n;
            bool cancelled = false;
            int turns = 0;
            std::chrono::steady_clock::time_point answered;
            QTimer drive;
            // With interval 0 the timer fires on each turn of the event loop, also the one that
            // the blocking click runs; this is how turns are counted.
            drive.setInterval(0);
            QObject::connect(&drive, &QTimer::timeout, [&] {
                QProgressDialog* callBox = bxformui::CBackgroundCall::current();
                // There is nothing to do before the call's box exists, after the Cancel, or in a
                // run that is to have none.
                if (!callBox || cancelled || lag == kNever) return;
                auto cancel = [&] {
                    // Emits the box's own signal, as its Cancel button would, without waiting for
                    // the box to be on screen.
                    emit callBox->canceled();
                    cancelled = true;
                };
                if (lag == kAfterTheWorker) {
                    // No worker running while the call's box is still current: the answer is there
                    // but the call has not picked it up yet. That is the narrow gap this lag is
                    // after.
                    if (bxformui::CBackgroundCall::running() == 0) cancel();
                    return;
                }
                // The service has not received this run's request yet. Every run makes one
                // request, so `calls` reaches n when it arrives, and turns count from there.
                if (calls < n) return;
                const int turn = turns++;
                if (lag == kBefore) return cancel();
                // The first turn after the request arrived releases the answer and starts the
                // clock, so both kinds of lag count from the same moment.
                if (turn == 0) {
                    released = n;
                    answered = std::chrono::steady_clock::now();
                }
                // Lag 5 cancels on turn 5 exactly; lag 2003 is kMs + 3 and cancels on the first
                // turn at least 3 ms after the release.
                if (lag < kMs ? turn == lag
                              : std::chrono::steady_clock::now() - answered >= std::chrono::milliseconds(lag - kMs))
                    cancel();
            });
            drive.start();
            // The service is asked when the box gets checked, so a box still checked from the last
            // run is cleared first.
            if (useCover->isChecked()) useCover->click();
            useCover->click();  // asks the service again
            drive.stop();
            // In a kBefore run the handler is still waiting at this point; now its answer goes
            // out, to a call that has already returned.
            released = n;
            ASSERT_TRUE(windowtest::workersEnded());
            const std::u16string stored = formtest::getString("HKCU", keys::kCpHistory, u"CP0");
            ASSERT_GE(combo->count(), 1);
            // Judged by whether the Cancel was really sent, not by the lag: with the longer lags
            // the answer may end the call first, and then it is rightly stored.
            if (cancelled) {
                ++cancelledRuns;
                EXPECT_EQ(stored, u"Old One.1");
                EXPECT_EQ(combo->itemText(0), "Old One");
            } else {
                ++storedRuns;
                EXPECT_EQ(stored, u"Late One.1");
                EXPECT_EQ(combo->itemText(0), "Late One");
            }
        }
    }
    // Both outcomes were seen: the timing did reach the calls.
    EXPECT_GE(cancelledRuns, 18);
    // Eleven lags in six rounds make 66 runs. The six kNever runs always store, which gives this
    // minimum; three lags that cancel in every round are enough for the 18 above.
    EXPECT_GE(storedRuns, 6);
    sheet.reject();
    loopback::clearHandlers();
}

// Both HTTPS calls of the sheet, the cover list and the password reset, take
// the form's authorities: the machine value, else "cacerts.pem" beside the
// form; with neither the cover list is not asked and the reset fails.
TEST_F(SheetTest, OnlineCallsTrustTheFormsAuthorities) {
    std::filesystem::create_directories(box.path("pki"));
    const loopback::TestPki pki = loopback::makeTestPki(box.path("pki"));
    loopback::LoopbackServer service(loopback::Schema::Fax, pki.serverPem);
    formtest::ResetPeer site(box.path("site"), pki.serverPem);
    ASSERT_GT(site.port(), 0);
    // With BXOSTAGING set, the cover list goes to ServiceTestHost and the reset to WebTestHost, so
    // both calls end at local servers with the same certificate.
    ASSERT_TRUE(loopback::setServiceSetting("ServiceTestHost", service.hostAndPort()));
    ASSERT_TRUE(loopback::setServiceSetting("WebTestHost", "127.0.0.1:" + std::to_string(site.port())));
    box.setEnv("BXOSTAGING", "1");
    loopback::clearHandlers();
    int coverCalls = 0;
    loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
        "GetFaxCoverList", [&](struct soap* s, auto&, auto& response) {
            ++coverCalls;
            response.return_ = true;
            response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
            auto* cover = FaxWSLoop::soap_new_ns1__FaxCover(s);
            cover->FaxCoverName = "Standard.12";
            response.FaxCoverList->item.push_back(cover);
            return SOAP_OK;
        });
    formtest::setString("HKCU", keys::kOnx, u"userid", u"ann");
    site.answer(200, "-2");
    const std::string beside = prog.dir() + "/cacerts.pem";
    // Opened once, before the cases change the settings and the file, so the authorities must be
    // looked up again for each sheet and not just at the start.
    open("onx.cgw", "Ulv Online Fax Service Gateway", 1);

    struct Case {
        const char* name;
        bool machineValue, fileBeside, trusted;
    } cases[] = {
        {"machine value", true, false, true},
        {"file beside the form", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loopback::setServiceSetting("CaFile", c.machineValue ? pki.caFile : ""));
        // Clears what the case before left behind; a missing file is no error here, while
        // copy_file() below would fail on an existing one.
        std::filesystem::remove(beside);
        if (c.fileBeside) std::filesystem::copy_file(pki.caFile, beside);
        {
            // A cover list stored by the previous case would keep the next sheet from asking. The
            // block closes the key before the sheet reads it; if it cannot be opened, nothing is
            // deleted.
            ulvhlps::registry_c history(ulvhlps::registry_c::currentuser);
            if (history.open(keys::kCpHistory, ulvhlps::registry_c::readwriteaccess)) history.deletevalue(u"CP0");
        }
        coverCalls = 0;
        ui.boxes.clear();

        CFaxOptPropSheet sheet(*core);
        sheet.SetupPages(false);
        sheet.show();
        // Without authorities the service is not contacted at all, so the count is 0 and not a
        // failed attempt.
        EXPECT_EQ(coverCalls, c.trusted ? 1 : 0);
        EXPECT_EQ(control<QComboBox>(sheet.page(OptionPage::Message), 1047)->count(), c.trusted ? 1 : 0);

        auto* online = sheet.page(OptionPage::OnlineConnection);
        sheet.tabs()->setCurrentWidget(online);
        control<QLineEdit>(online, 1009)->setText("ann@example.com");
        control<QPushButton>(online, 1069)->click();
        ASSERT_FALSE(ui.boxes.empty());
        // Unlike the cover list, which is left out silently, the reset tells the user: text 109
        // when it fails, text 110 when the site has answered.
        EXPECT_EQ(ui.boxes.back().text, c.trusted ? core->resources.format(110, u"ann@example.com") : text(109));
        sheet.reject();
    }
    ASSERT_TRUE(loopback::setServiceSetting("CaFile", ""));
    box.setEnv("BXOSTAGING", std::nullopt);
    // The handler counts in a local variable of this test and is removed before that goes away.
    loopback::clearHandlers();
}

}  // namespace
