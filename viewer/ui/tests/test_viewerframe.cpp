// The main frame's own duties offscreen: save requests from another thread
// through the window endpoint, menus, tool bars and Close while busy, the
// help files, and the window placement kept in the profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "busyguard.h"
#include "help.h"
#include "imgview.h"
#include "mainframe.h"
#include "objects.h"
#include "sandbox.h"
#include "ulvhlps/registry.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "viewer/wire.h"
#include "viewerfaxes.h"
#include "w32/window.h"

namespace fs = std::filesystem;

namespace {

// Qt keeps references to argc and argv for as long as the application lives, so all three are
// static. The application is made on the first call, shared by later ones and not deleted between
// tests.
QApplication& app() {
    static int argc = 1;
    static char name[] = "viewer_frame";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

std::string sourceFax(const std::string& name) { return std::string(ULV_SOURCE_DIR) + "/faxtiff/fuzz/directory/" + name; }

using viewertest::pagesOf;

std::u16string profileSection(const char16_t* name) { return std::u16string(viewer::kProfileKey) + u"\\" + name; }

// The ASSERT macros need a void function, and a failure returns from this helper only: the calling
// test runs on.
void setDword(bool machine, const std::u16string& key, const char16_t* name, int value) {
    ulvhlps::registry_c k(machine ? ulvhlps::registry_c::localmachine : ulvhlps::registry_c::currentuser);
    ASSERT_TRUE(k.open(key.c_str(), ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setdword(name, static_cast<w32::DWORD>(value)));
}

// A missing key or value gives -1, so a test that expects 0 also proves that the value was
// written. It reads the current user's profile only.
int getDword(const std::u16string& key, const char16_t* name) {
    ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
    w32::DWORD v = 0;
    if (!k.open(key.c_str(), ulvhlps::registry_c::readaccess) || !k.getdword(name, &v)) return -1;
    return static_cast<int>(v);
}

// A started viewer whose program folder is the sandbox's own (its texts
// copied there), so that a test can put help files beside it.
struct FrameTest : ::testing::Test {
    // Declared first, since folder and fax are initialised from it; it is also destroyed last.
    ulvtest::Sandbox box;
    std::string folder = box.path("program");
    std::string fax = box.path("fax.tif");
    std::unique_ptr<viewerui::CMainFrame> frame;
    std::unique_ptr<viewer::CImgviewApp> core;

    void SetUp() override {
        // Qt needs the application object before the first widget is made.
        app();
        fs::create_directories(folder);
        fs::copy_file(std::string(ULV_PROGRAM_DIR) + "/viewerres.res", folder + "/viewerres.res");
        fs::copy_file(sourceFax("two_pages.tif"), fax);
        viewertest::setClientLanguage();
    }
    void TearDown() override {
        // The test's opener may hold references to locals of a test body that has already
        // returned, so it is dropped before the windows go.
        viewerui::setDesktopOpener({});
        // The frame goes first, while the core it was attached to still exists.
        frame.reset();
        core.reset();
    }
    // Kept apart from SetUp so that a test can first store profile values or set an opener, and
    // can start again once frame and core are reset.
    void start() {
        frame = std::make_unique<viewerui::CMainFrame>();
        // The core takes the frame by reference and the frame gets the core's pointer through
        // attach, so the frame is made first.
        core = std::make_unique<viewer::CImgviewApp>(*frame, folder);
        ASSERT_TRUE(core->InitInstance("").run);
        frame->attach(core.get());
        frame->show();
    }
    // A save request sent from another thread, answered by this one's event loop.
    w32::LRESULT request(w32::ULONG_PTR kind, std::string path) {
        // The worker owns its copy of the path and sends the ending NUL along, counted in the
        // size: "a.tif" goes as 6 bytes. A result of -100 means no window was found or the send
        // failed or timed out, which keeps it apart from the viewer's own -1.
        auto answer = std::async(std::launch::async, [kind, path]() mutable -> w32::LRESULT {
            w32::HWND viewer = w32::FindWindowW(viewer::kWindowClass, nullptr);
            path.push_back('\0');
            w32::COPYDATASTRUCT data{kind, static_cast<w32::DWORD>(path.size()), path.data()};
            w32::DWORD_PTR result = 0;
            if (!viewer || !w32::SendMessageTimeoutW(viewer, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data),
                                                     w32::SMTO_NORMAL, 20000, &result))
                return -100;
            return static_cast<w32::LRESULT>(result);
        });
        // This thread must run its event loop to answer the message; waiting in get() straight
        // away would block both sides. The zero wait only polls, and the 30 seconds outlast the
        // sender's 20.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
        return answer.get();
    }
};

TEST_F(FrameTest, SaveRequestsWriteTheActiveDocument) {
    start();
    // No document: nothing to save.
    EXPECT_EQ(request(viewer::kSaveBurnIn0, box.path("none.tif")), -1);
    EXPECT_FALSE(fs::exists(box.path("none.tif")));

    ASSERT_GT(frame->openDocument(fax), 0);
    // Gives the burn-in and the annotation file something to hold.
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(frame->activeView()->document().image()), ANN_TYPE_RECT, 100, 100,
                                600, 400, 1, 8));
    const std::string burnt = box.path("burnt in.tif");
    EXPECT_EQ(request(viewer::kSaveBurnIn0, burnt), 2);
    EXPECT_EQ(pagesOf(burnt), 2);
    const std::string ano = box.path("notes.ano");
    EXPECT_EQ(request(viewer::kSaveAnnotations34, ano), 2);
    EXPECT_GT(fs::file_size(ano), 0u);
    // A target the kit cannot write: -1, and the menus are back.
    EXPECT_EQ(request(viewer::kSaveBurnIn0, box.path("no such folder/x.tif")), -1);
    EXPECT_FALSE(viewerui::BusyGuard::isBusy(*frame));
    for (QAction* top : frame->menuBar()->actions()) EXPECT_TRUE(top->isEnabled()) << top->text().toStdString();
}

TEST_F(FrameTest, WhileBusyMenusToolBarsAndTheUsersCloseAreOff) {
    start();
    ASSERT_FALSE(frame->menuBar()->actions().isEmpty());
    QList<QToolBar*> bars = frame->findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty());
    // One menu is off beforehand, so the guard's end must restore earlier states and not simply
    // enable everything.
    QAction* alreadyOff = frame->menuBar()->actions().last();
    alreadyOff->setEnabled(false);
    {
        viewerui::BusyGuard busy(*frame);
        {
            // The inner guard is gone before the checks below, which shows that its end does not
            // lift the outer one.
            viewerui::BusyGuard nested(*frame);
        }
        for (QAction* top : frame->menuBar()->actions()) EXPECT_FALSE(top->isEnabled());
        for (QToolBar* bar : bars) EXPECT_FALSE(bar->isEnabled());
        // The user's close (the title bar's button) is ignored.
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
    }
    for (QAction* top : frame->menuBar()->actions())
        EXPECT_EQ(top->isEnabled(), top != alreadyOff) << top->text().toStdString();
    for (QToolBar* bar : bars) EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, HelpOpensTheFirstHelpFilePresent) {
    std::vector<QUrl> opened;
    // Set before the start and only recording, so no real desktop program is launched.
    viewerui::setDesktopOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    start();
    frame->OnCommand(viewer::kCmdHelpIndex);
    EXPECT_TRUE(opened.empty());  // none there: nothing happens
    // The older help format does not count.
    ASSERT_TRUE(ulvtest::writeFile(folder + "/vorezazuz.chm", "x"));
    // With both of these present, kvnclient.html wins although it is written last; vorezazuz.html,
    // added later, goes before both.
    ASSERT_TRUE(ulvtest::writeFile(folder + "/kvxclient.html", "<html></html>"));
    ASSERT_TRUE(ulvtest::writeFile(folder + "/kvnclient.html", "<html></html>"));
    frame->OnCommand(viewer::kCmdHelpIndex);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder + "/kvnclient.html")));
    ASSERT_TRUE(ulvtest::writeFile(folder + "/vorezazuz.html", "<html></html>"));
    frame->OnCommand(viewer::kCmdHelpIndex);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), folder + "/vorezazuz.html");
}

TEST_F(FrameTest, PlacementComesFromTheProfileAndGoesBackAtClose) {
    const std::u16string key = profileSection(u"MAINWNDPOS");
    // Without bMax the stored placement would not count and the window would start maximised, as
    // the end of this test shows.
    setDword(false, key, u"bMax", 0);
    setDword(false, key, u"lNorm", 50);
    setDword(false, key, u"tNorm", 60);
    setDword(false, key, u"rNorm", 850);
    setDword(false, key, u"bNorm", 660);
    start();
    EXPECT_FALSE(frame->isMaximized());
    // The profile holds edges, not sizes: 850 - 50 = 800 wide and 660 - 60 = 600 high.
    EXPECT_EQ(frame->geometry(), QRect(50, 60, 800, 600));
    frame->setGeometry(QRect(70, 80, 640, 480));
    QApplication::processEvents();
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(getDword(key, u"bMax"), 0);
    // This test stored neither bIconic nor flags, so a 0 here instead of -1 comes from the close.
    EXPECT_EQ(getDword(key, u"bIconic"), 0);
    EXPECT_EQ(getDword(key, u"flags"), 0);
    EXPECT_EQ(getDword(key, u"lNorm"), 70);
    EXPECT_EQ(getDword(key, u"tNorm"), 80);
    // Back to edges: 70 + 640 = 710, and below 80 + 480 = 560.
    EXPECT_EQ(getDword(key, u"rNorm"), 710);
    EXPECT_EQ(getDword(key, u"bNorm"), 560);

    // With no placement stored the window starts maximised.
    frame.reset();
    core.reset();
    ulvhlps::registry_c k(ulvhlps::registry_c::currentuser);
    ASSERT_TRUE(k.open(key.c_str(), ulvhlps::registry_c::readwriteaccess));
    // Only bMax is removed, after the close has written it; the four edges stay, so its absence
    // alone means that no placement is stored.
    ASSERT_TRUE(k.deletevalue(u"bMax"));
    start();
    EXPECT_TRUE(frame->isMaximized());
}

}  // namespace
