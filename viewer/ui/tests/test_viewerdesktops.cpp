// The viewer program on two private X servers (Xvfb), as a user with two
// desktops meets it: a start with nothing named shows the blank page that
// the build puts beside the program; a print start from the second display
// prints there, not on the viewer of the first; a handed-over print whose
// caller gave up is dropped; an exit asked while the open dialog shows ends
// the viewer. Windows are found with xdotool, keys go in through XTEST.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "childprogram.h"
#include "peerprocess.h"
#include "sandbox.h"
#include "viewer/wire.h"
#include "viewerfaxes.h"
#include "w32/window.h"
#include "xserver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const std::string kViewer = std::string(VIEWER_BIN_DIR) + "/viewer";

// Waits (bounded) until the condition holds; false when it never did.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto until = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The output of xdotool with these arguments on that display.
std::string xdotool(const std::string& display, const std::string& args) {
    FILE* p = popen(("DISPLAY='" + display + "' xdotool " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
}

// A shown top-level window with this name on that display.
bool shows(const std::string& display, const std::string& name) {
    return !xdotool(display, "search --onlyvisible --name '^" + name + "$'").empty();
}

// A program of the build running on a display until it ends or the object goes.
class Running {
public:
    Running(const std::string& display, std::vector<std::string> args) {
        std::vector<std::string> words{"/usr/bin/env", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", kViewer};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Running() {
        if (pid_ > 0 && !ended_) ulvtest::stopChild(pid_);
    }
    bool alive() {
        if (pid_ <= 0 || ended_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // The exit status once it ended by itself; -1 while it runs or when it was killed.
    int exitCode() { return !alive() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    void kill() {
        if (alive()) ::kill(pid_, SIGKILL);
        waitFor([&] { return !alive(); });
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Asks the running viewer to write its active document (burnt in) to path:
// the document's page count, -1 when it has none (or its dialog's loop
// answers), -2 when no viewer answered.
long activePages(const std::string& path) {
    w32::HWND running = w32::FindWindowW(viewer::kWindowClass, nullptr);
    if (!running) return -2;
    std::string bytes = path + '\0';
    w32::COPYDATASTRUCT data{viewer::kSaveBurnIn0, static_cast<w32::DWORD>(bytes.size()), bytes.data()};
    w32::DWORD_PTR result = 0;
    if (!w32::SendMessageTimeoutW(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data),
                                  w32::SMTO_NORMAL, 60000, &result))
        return -2;
    return static_cast<long>(static_cast<w32::LRESULT>(result));
}

struct ViewerDesktops : ::testing::Test {
    ulvtest::Sandbox box;
    std::unique_ptr<ulvtest::XServer> first, second;
    std::string fax3 = box.path("3page.tif");

    void SetUp() override {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << "SKIPPED: " << tool << " is not installed (scripts/install-deps.sh installs it)";
        first = std::make_unique<ulvtest::XServer>(box, false);
        second = std::make_unique<ulvtest::XServer>(box, false);
        ASSERT_TRUE(first->ready() && second->ready()) << "the X servers did not come up";
        box.setEnv("DISPLAY", std::nullopt);
        box.setEnv("CUPS_SERVER", box.path("no-cupsd.sock"));
        viewertest::setClientLanguage();
        ASSERT_TRUE(viewertest::writeFax(fax3, 3));
    }
    // A viewer on the first display, started with nothing named, whose
    // window endpoint answers.
    std::unique_ptr<Running> startViewer(std::vector<std::string> args = {}) {
        auto v = std::make_unique<Running>(first->display(), std::move(args));
        EXPECT_TRUE(waitFor([&] { return !v->alive() || w32::FindWindowW(viewer::kWindowClass, nullptr); }));
        EXPECT_TRUE(v->alive()) << "the viewer ended at its start";
        return v;
    }
};

}  // namespace

// blank.fax is built beside the program (one white fine page) and a start
// with nothing named shows it: no open dialog, and its one page is the
// active document.
TEST_F(ViewerDesktops, NothingNamedShowsTheBlankPage) {
    EXPECT_EQ(viewertest::pagesOf(std::string(VIEWER_BIN_DIR) + "/blank.fax"), 1);
    auto running = startViewer();
    EXPECT_EQ(activePages(box.path("active.tif")), 1);
    EXPECT_FALSE(shows(first->display(), "Open"));
}

// `viewer -p` started on the second display beside a viewer on the first:
// the print dialog shows on the second display (Return prints to the
// dialog's file), nothing shows on the first, and the start ends with 0.
TEST_F(ViewerDesktops, APrintFromTheSecondDisplayPrintsThere) {
    auto running = startViewer();
    ASSERT_EQ(activePages(box.path("active.tif")), 1);
    const std::string printed = box.path("home/print.pdf");  // the print dialog's own file, under HOME
    int onFirst = 0, onSecond = 0;
    auto next = Clock::now();
    const int code = ulvtest::runProgram(
        "/usr/bin/env", {"DISPLAY=" + second->display(), "QT_QPA_PLATFORM=xcb", kViewer, "-p", fax3},
        [&] {
            if (Clock::now() < next) return usleep(20000), void();
            // A key that came before the dialog had the focus is lost: again every second.
            next = Clock::now() + std::chrono::seconds(1);
            if (shows(first->display(), "Print")) {
                ++onFirst;
                xdotool(first->display(), "key Escape");
            }
            if (shows(second->display(), "Print")) {
                ++onSecond;
                xdotool(second->display(), "key Return");
            }
        },
        180000);
    EXPECT_EQ(onFirst, 0) << "the print dialog showed on the first display";
    EXPECT_GT(onSecond, 0) << "the print dialog never showed on the second display";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(viewertest::pdfPages(printed), 3);
    // The viewer on the first display was asked nothing: its blank page is still the active document.
    EXPECT_EQ(activePages(box.path("active.tif")), 1);
    EXPECT_TRUE(running->alive());
}

// A print handed over on the same display whose caller gives up (it is
// ended while the running viewer's print dialog shows): the dialog goes and
// the handed-over document closes; the viewer goes on.
TEST_F(ViewerDesktops, AHandedOverPrintWhoseCallerGaveUpIsDropped) {
    auto running = startViewer();
    ASSERT_EQ(activePages(box.path("active.tif")), 1);
    Running caller(first->display(), {"-p", fax3});
    ASSERT_TRUE(waitFor([&] { return shows(first->display(), "Print") || !caller.alive(); }))
        << "the print dialog never showed";
    ASSERT_TRUE(caller.alive());
    caller.kill();
    EXPECT_TRUE(waitFor([&] { return !shows(first->display(), "Print"); }, std::chrono::seconds(60)))
        << "the print dialog stayed after its caller was gone";
    EXPECT_EQ(activePages(box.path("active.tif")), 1);
    EXPECT_FALSE(std::filesystem::exists(box.path("home/print.pdf")));
    EXPECT_TRUE(running->alive());
}

// viewerdde's exit while the open dialog of a start shows (the file named is
// not there): the viewer confirms and ends.
TEST_F(ViewerDesktops, AnExitWhileTheOpenDialogShowsEndsTheViewer) {
    auto running = startViewer({box.path("missing.tif")});
    ASSERT_TRUE(waitFor([&] { return shows(first->display(), "Open") || !running->alive(); }))
        << "the open dialog never showed";
    EXPECT_EQ(ulvtest::runProgram(std::string(VIEWER_BIN_DIR) + "/viewerdde", {"[exit()]"}, nullptr, 60000), 0);
    EXPECT_TRUE(waitFor([&] { return !running->alive(); }, std::chrono::seconds(60))) << "the viewer still runs";
    EXPECT_EQ(running->exitCode(), 0);
}
