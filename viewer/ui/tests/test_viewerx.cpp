// The viewer on a real X server: a private Xvfb (xvfb-run) with the windows
// shown, the keys given as the user gives them (xdotool through XTEST), the
// window system's focus and activation as they come: the number entries
// typed, and `viewer -p` whose print dialog the user cancels. The outer test
// runs this program again as the driver on that server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bars.h"
#include "childprogram.h"
#include "framepalette.h"
#include "imgview.h"
#include "uikit/resdialog.h"
#include "viewerwindows.h"

namespace {

bool driver() {
    const char* role = std::getenv("VIEWER_X_ROLE");
    return role && std::string(role) == "driver";
}

// xdotool with these arguments, not waited for: the keys reach this
// process's windows only while its event loop runs.
class XKeys {
public:
    void send(const QStringList& args) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("xdotool"), args);
        processes_.push_back(std::move(process));
    }
    ~XKeys() {
        for (auto& p : processes_) p->waitForFinished(10000);
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace

TEST(ViewerOnX, EntriesTypedAndAPrintCancelled) {
    if (driver()) GTEST_SKIP() << "the driver of this test";
    for (const char* tool : {"/usr/bin/xvfb-run", "/usr/bin/xdotool"})
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << "SKIPPED: " << tool << " is not installed (scripts/install-deps.sh installs it); "
                         << "the viewer's entries were not typed on X";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(ulvtest::runProgram("/usr/bin/env",
                                  {"VIEWER_X_ROLE=driver", "QT_QPA_PLATFORM=xcb", "/usr/bin/xvfb-run", "-a", "-s",
                                   "-screen 0 1024x768x24", self, "--gtest_filter=ViewerOnXDriver.*"},
                                  nullptr, 240000),
              0);
}

struct ViewerOnXDriver : viewerwindows::ViewerTest {
    void SetUp() override {
        // Only on the driver's X server: elsewhere there is no display to open.
        if (!driver()) GTEST_SKIP() << "run by ViewerOnX.EntriesTypedAndAPrintCancelled";
        ViewerTest::SetUp();
    }
};

// Go to Page (Ctrl+G) on page 1 of 30 and the grid step (20): the value
// typed replaces the one the entry shows. Typed after it, "25" would be
// "125", beyond the last page, and "50" would go beyond the step's 500.
TEST_F(ViewerOnXDriver, TheTypedNumberReplacesTheShownOne) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::string fax = box.path("30page.tif");
    ASSERT_TRUE(writeFax(fax, 30));
    start();
    frame->resize(1000, 700);
    frame->show();
    ASSERT_GT(frame->openDocument(fax), 0);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 20000)) << "the main window never had the focus";
    auto* view = frame->activeView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->currentPage(), 1);

    XKeys keys;
    struct Case {
        const char* name;
        std::function<void()> open;  // opens the dialog (its loop runs inside)
        int entry;                   // the entry's control id
        const char* typed;
        std::function<bool()> took;
    } cases[] = {
        {"go to page", [&] { keys.send({"key", "ctrl+g"}); }, 2000, "25", [&] { return view->currentPage() == 25; }},
        {"grid step", [&] { QTimer::singleShot(0, frame.get(), [&] { frame->OnCommand(34003); }); }, 157, "50",
         [&] { return core->settings.snapValue == 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once the dialog is the active window with its entry focused, the
        // number is typed and Enter pressed, once. A refusal box is noted
        // and closed, and then the dialog. The dialog's own loop runs while
        // it shows, so the bound on the wait is kept here too.
        bool typed = false, closed = false;
        QString told, shown;
        std::string waiting = "no dialog";
        QElapsedTimer since;
        since.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (since.elapsed() > 60000) {
                if (modal) modal->close();
                closed = true;
                return;
            }
            if (auto* refusal = qobject_cast<QMessageBox*>(modal)) {
                told = refusal->text();
                refusal->reject();
                return;
            }
            auto* dialog = qobject_cast<uikit::CResourceDialog*>(modal);
            if (!dialog) return;
            if (!told.isEmpty()) {
                dialog->reject();
                closed = true;
                return;
            }
            auto* entry = dialog->get<QLineEdit>(c.entry);
            if (typed) {
                waiting = "the entry holds \"" + (entry ? entry->text().toStdString() : std::string()) + "\"";
                return;
            }
            waiting = std::string("the dialog shows; active window ") + (dialog->isActiveWindow() ? "yes" : "no") +
                      ", entry focused " + (entry && entry->hasFocus() ? "yes" : "no");
            if (!entry || !dialog->isActiveWindow() || !entry->hasFocus()) return;
            typed = true;
            shown = entry->text();
            // One key a digit (its keysym is the digit), then Enter.
            QStringList pressed{QStringLiteral("key")};
            for (const char* k = c.typed; *k; ++k) pressed << QString(QLatin1Char(*k));
            keys.send(pressed << QStringLiteral("Return"));
        });
        watch.start(20);
        c.open();
        QTest::qWaitFor([&] { return c.took() || closed; }, 90000);
        watch.stop();
        EXPECT_TRUE(typed) << "never typed: " << waiting;
        EXPECT_TRUE(c.took()) << "typed \"" << c.typed << "\" over \"" << shown.toStdString() << "\": " << waiting;
        EXPECT_EQ(told.toStdString(), "");
        if (QWidget* left = QApplication::activeModalWidget()) left->close();
    }
}

// The zoom box takes a zoom as typed (Ctrl+A, the digits, Return), never
// completed to the first list entry it begins: "5" is not 50 %, "10" not
// 100 %, "40" not 400 %. A zoom out of range ("0") is refused with its
// message and the view keeps its zoom.
TEST_F(ViewerOnXDriver, AZoomTypedInTheZoomBoxIsTakenAsTyped) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    start();
    frame->resize(1000, 700);
    frame->show();
    ASSERT_GT(frame->openDocument(fax3), 0);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 20000)) << "the main window never had the focus";
    auto* view = frame->activeView();
    ASSERT_NE(view, nullptr);
    viewerui::CZoomBox* zoomBox = frame->palette()->bars().zoomBox();
    ASSERT_TRUE(zoomBox->isEnabled());
    // A refusal box is noted and closed.
    QString told;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* refusal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = refusal->text();
            refusal->reject();
        }
    });
    watch.start(20);
    XKeys keys;
    const struct {
        const char* typed;
        int zoom;      // the view's zoom afterwards
        bool refused;  // with a message
    } cases[] = {{"5", 5, false}, {"10", 10, false}, {"40", 40, false}, {"66", 66, false},
                 {"150", 150, false}, {"0", 150, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        told.clear();
        zoomBox->lineEdit()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return zoomBox->lineEdit()->hasFocus() && frame->isActiveWindow(); }, 20000))
            << "the zoom box never had the focus";
        QStringList pressed{QStringLiteral("key"), QStringLiteral("ctrl+a")};
        for (const char* k = c.typed; *k; ++k) pressed << QString(QLatin1Char(*k));
        keys.send(pressed << QStringLiteral("Return"));
        if (c.refused) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 30000)) << "no refusal";
        } else {
            const bool took = QTest::qWaitFor([&] { return view->zoom() == c.zoom; }, 30000);
            EXPECT_TRUE(took) << "the view went to " << view->zoom() << " %";
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            EXPECT_EQ(zoomBox->currentText().toStdString(), std::string(c.typed) + "%");
        }
        EXPECT_EQ(view->zoom(), c.zoom);
    }
    watch.stop();
}

// `viewer -p` on its own, its print dialog cancelled with Escape: nothing
// was printed, so it ends with 1, not as if it had printed.
TEST_F(ViewerOnXDriver, APrintCancelledInItsDialogEndsWithOne) {
    box.setEnv("CUPS_SERVER", box.path("no-cupsd.sock"));
    // Escape goes to the print dialog once it shows, again every second
    // while the program runs: a key that came before the dialog had the
    // focus is lost, the next one is not.
    auto next = std::chrono::steady_clock::now();
    int escapes = 0;
    const int code = ulvtest::runProgram(
        std::string(VIEWER_BIN_DIR) + "/viewer", {"-p", fax3},
        [&] {
            if (std::chrono::steady_clock::now() < next) return usleep(20000), void();
            next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            QProcess search;
            search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Print$"});
            if (!search.waitForFinished(10000) || search.readAllStandardOutput().trimmed().isEmpty()) return;
            ++escapes;
            QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"});
        },
        120000);
    EXPECT_GT(escapes, 0) << "the print dialog never showed";
    EXPECT_EQ(code, 1);
}

namespace {

// The id of a shown top-level window whose name matches the pattern, or "".
std::string shownWindow(const QString& pattern) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern});
    if (!search.waitForFinished(10000)) return {};
    return search.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace

// `viewer -p` of a file that is not there, no viewer running: the open
// dialog shows; a fax chosen there is printed (its print dialog shows and
// prints to a PDF file) and the start ends with that print's 0; cancelled,
// the start ends with 1. With ULV_VIEWER_PRINTER there is no one to ask:
// no window, no dialog, 1 at once and the file named on stderr.
TEST_F(ViewerOnXDriver, APrintOfAMissingFilePrintsWhatTheOpenDialogChooses) {
    box.setEnv("CUPS_SERVER", box.path("no-cupsd.sock"));
    const std::string viewer = std::string(VIEWER_BIN_DIR) + "/viewer", missing = box.path("missing.tif");
    const std::string printed = box.path("home/print.pdf");  // the print dialog's own file, under HOME
    struct Case {
        const char* name;
        const char* chosen;  // typed into the open dialog; null: Escape
        int code;
        bool printDialog;
    } cases[] = {
        {"a fax chosen", "3page.tif", 0, true},
        {"the dialog cancelled", nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(printed);
        // The keys go to each dialog once it shows, again every second while
        // it stays (a key that came before the dialog had the focus is lost).
        auto next = std::chrono::steady_clock::now();
        int opens = 0, prints = 0;
        const int code = ulvtest::runProgram(
            viewer, {"-p", missing},
            [&] {
                if (std::chrono::steady_clock::now() < next) return usleep(20000), void();
                next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                if (!shownWindow(QStringLiteral("^Print$")).empty()) {
                    ++prints;
                    QProcess::execute(QStringLiteral("xdotool"), {"key", "Return"});
                } else if (!shownWindow(QStringLiteral("^Open$")).empty()) {
                    ++opens;
                    if (!c.chosen) {
                        QProcess::execute(QStringLiteral("xdotool"), {"key", "Escape"});
                        return;
                    }
                    // The name box has the focus: what it held goes, the fax's path comes.
                    QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+a", "BackSpace"});
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {"type", "--delay", "20", QString::fromStdString(box.path(c.chosen))});
                    QProcess::execute(QStringLiteral("xdotool"), {"key", "Return"});
                }
            },
            120000);
        EXPECT_GT(opens, 0) << "the open dialog never showed";
        EXPECT_EQ(prints > 0, c.printDialog) << "print dialogs seen: " << prints;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(std::filesystem::exists(printed), c.code == 0) << printed;
    }

    // With ULV_VIEWER_PRINTER: no window ever shows (any shown window with a
    // name is noted while it runs; this driver shows none).
    const std::string said = box.path("stderr.txt"), pdf = box.path("never.pdf");
    int windows = 0;
    const int code = ulvtest::runProgram(
        "/bin/sh",
        {"-c", "ULV_VIEWER_PRINTER=\"file:$3\" exec \"$0\" -p \"$1\" 2>\"$2\"", viewer, missing, said, pdf},
        [&] {
            if (!shownWindow(QStringLiteral(".")).empty()) ++windows;
            usleep(20000);
        },
        60000);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(ulvtest::readFile(said), "viewer: The file " + missing + " cannot be opened.\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
