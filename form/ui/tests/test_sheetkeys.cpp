// Escape on a running call's box as an X server delivers it: held until the
// key repeats, or sent to the box's own window. The call is cancelled, and
// no Escape reaches the options sheet behind, neither while the box shows
// nor in the moment after it closed: the sheet stays open with what was
// typed, and a fresh Escape afterwards closes it as always. Real X events
// (xdotool) on a private Xvfb, without a window manager and under openbox:
// the test runs itself as the driver on each of them.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "backgroundcall.h"
#include "childprogram.h"
#include "sheetfixture.h"
#include "xserver.h"
#include "waits.h"

namespace {

using sheettest::control;

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kRole = "ULV_SHEETKEYS_DRIVER";

bool driver() { return std::getenv(kRole) != nullptr; }

// Returns once every event that the X server sent before this call has been
// handled: a property change on the window's own X window comes back after
// them. False when it did not come back within 20 s.
bool settle(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* c = x11->connection();
    static const char kName[] = "ULV_TEST_SETTLE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(kName), kName), nullptr);
    if (!atom) return false;
    struct Marker : QAbstractNativeEventFilter {
        xcb_window_t window = 0;
        xcb_atom_t atom = 0;
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
            if (type != "xcb_generic_event_t") return false;
            auto* e = static_cast<xcb_generic_event_t*>(message);
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == window && p->atom == atom) seen = true;
            return false;
        }
    } marker;
    marker.window = static_cast<xcb_window_t>(window.winId());
    marker.atom = atom->atom;
    std::free(atom);
    qApp->installNativeEventFilter(&marker);
    static std::uint32_t count = 0;
    ++count;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, marker.window, marker.atom, XCB_ATOM_CARDINAL, 32, 1, &count);
    xcb_flush(c);
    const bool back = QTest::qWaitFor([&] { return marker.seen; }, ulvtest::kStartWaitMs);
    // The input events read before the marker are queued: deliver them.
    QGuiApplication::sync();
    qApp->removeNativeEventFilter(&marker);
    return back;
}

// Runs xdotool with `args` and waits (bounded) for it, the events going on.
bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(kXdotool, args);
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ulvtest::kStartWaitMs) && p.exitCode() == 0;
}

bool activate(QWidget& window) {
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 20000);
}

struct SheetKeysDriver : sheettest::SheetTest {};

TEST_F(SheetKeysDriver, EscapeOnTheCallsBoxNeverReachesTheSheet) {
    if (!driver()) GTEST_SKIP() << "run by SheetKeysOnX.EscapeOnTheCallsBoxLeavesTheSheetOpen";
    open("bxsmtpgw.cgw", "Brevonix SMTP Gateway");
    bxformui::CFaxOptPropSheet sheet(*core);
    const std::string stall = box.path("stall");
    auto* page = serverPageWithStallingTest(sheet, stall);
    auto* host = control<QLineEdit>(page, 1093);

    // How the keys come: shell lines of xdotool, BOX standing for the box's
    // X window.
    struct Delivery {
        const char* name;
        const char* keys;
        bool busy;  // the form handles no event until the keys are all in
    } deliveries[] = {
        {"held 150 ms", "xdotool keydown Escape sleep 0.15 keyup Escape", false},
        {"held 400 ms", "xdotool keydown Escape sleep 0.4 keyup Escape", false},
        {"held 800 ms", "xdotool keydown Escape sleep 0.8 keyup Escape", false},
        {"held 1.5 s, repeating", "xdotool keydown Escape sleep 1.5 keyup Escape", false},
        {"tapped twice while the form is busy", "xdotool key --delay 40 Escape Escape", true},
        // xdotool presses through the server while the box has the focus and
        // sends the release to the box's window, gone by then: the server
        // holds the key down and repeats it until it is let go.
        {"sent to the box's window", "xdotool key --window BOX Escape; xdotool sleep 1.5 keyup Escape", false},
    };
    for (const Delivery& d : deliveries) {
        SCOPED_TRACE(d.name);
        if (!sheet.isVisible()) sheet.show();  // closed by the case before
        ASSERT_TRUE(activate(sheet));
        host->setText("typed.example.com");
        ui.boxes.clear();
        ulvtest::writeFile(stall, "");
        bool shown = false, cancelled = false;
        QProcess keys;
        QTimer::singleShot(0, [&] {
            QProgressDialog* callBox = nullptr;
            shown = QTest::qWaitFor([&] {
                callBox = bxformui::CBackgroundCall::current();
                return callBox && callBox->isVisible();
            }, ulvtest::kStartWaitMs) && QTest::qWaitForWindowExposed(callBox, ulvtest::kStartWaitMs);
            if (!shown) {
                std::filesystem::remove(stall);
                return;
            }
            QObject::connect(callBox, &QProgressDialog::canceled, [&] { cancelled = true; });
            QString line = QString::fromLatin1(d.keys);
            line.replace(QStringLiteral("BOX"), QString::number(callBox->winId()));
            keys.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
            if (d.busy) keys.waitForFinished(30000);  // blocks this thread: the keys queue up
        });
        // Should no key cancel the call, it ends once the keys are all in.
        QTimer unstall;
        QObject::connect(&unstall, &QTimer::timeout, [&] {
            if (!shown || keys.state() != QProcess::NotRunning) return;
            unstall.stop();
            settle(sheet);
            if (!cancelled) std::filesystem::remove(stall);
        });
        unstall.start(50);
        control<QPushButton>(page, 1094)->click();
        unstall.stop();
        EXPECT_TRUE(shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys.state() == QProcess::NotRunning; }, ulvtest::kStartWaitMs));
        std::filesystem::remove(stall);
        ASSERT_TRUE(settle(sheet));
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(host->text(), "typed.example.com");
        ASSERT_TRUE(windowtest::workersEnded());
        QApplication::processEvents();
        EXPECT_TRUE(ui.boxes.empty());

        // A press that begins now is the user's answer to the sheet (the
        // keyboard focus put there in the server, whatever the window
        // manager still does about the box).
        if (!sheet.isVisible()) continue;
        ASSERT_TRUE(activate(sheet));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", QString::number(sheet.winId()), "key", "Escape"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, ulvtest::kStartWaitMs));
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    box.setEnv("ULV_TESTWSAPI_STALL", std::nullopt);
}

// Runs the driver above on a private X server, first without a window
// manager, then under openbox.
TEST(SheetKeysOnX, EscapeOnTheCallsBoxLeavesTheSheetOpen) {
    if (driver()) GTEST_SKIP() << "the driver of this test";
    if (!ulvtest::XServer::installed(true) || ::access(kXdotool, X_OK) != 0)
        GTEST_SKIP() << "SKIPPED: Xvfb, openbox or xdotool is not installed (scripts/install-deps.sh installs them); "
                        "Escape on a call's box was not tried with real X events";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "under openbox" : "without a window manager");
        ulvtest::Sandbox box;
        ulvtest::XServer x(box, manager);
        ASSERT_TRUE(x.ready()) << ulvtest::readFile(box.path("xvfb.log"));
        box.setEnv(kRole, "1");
        box.setEnv("QT_QPA_PLATFORM", "xcb");
        EXPECT_EQ(ulvtest::runProgram(self, {"--gtest_filter=SheetKeysDriver.*"}, {}, 300000), 0);
    }
}

}  // namespace
