// A copy in one process pasted in another through the X11 clipboard of a
// virtual display (xvfb-run): the real QClipboard, the block's module word
// of another process, and the flush question asked by the writer only.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdlib>

#include "viewfixture.h"

using namespace viewtest;

namespace {

const char* role() { return std::getenv("VIEWCLIP_ROLE"); }

bool is(const char* r) { return role() && std::string(role()) == r; }

// A fixture whose view uses the application's own clipboard.
class Process : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        vad32qq::setclipboard(nullptr);
    }
};

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_vad32qq_viewops";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

}  // namespace

TEST(ClipboardProcesses, CopyInOneProcessPasteInAnother) {
    if (role()) GTEST_SKIP() << "a role of this test";
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command = "env VIEWCLIP_ROLE=copier QT_QPA_PLATFORM=xcb xvfb-run -a '" +
                                std::string(self) + "' --gtest_filter=ClipboardRole.Copier";
    std::string output;
    EXPECT_EQ(faxtest::run(command, &output), 0) << output;
}

class ClipboardRole : public Process {};

TEST_F(ClipboardRole, Copier) {
    if (!is("copier")) GTEST_SKIP() << "run by CopyInOneProcessPasteInAnother";
    app();
    addrect(ANN_TYPE_RECT, 100, 200, 300, 400);
    ASSERT_EQ(selectall(), 1);
    ASSERT_EQ(qq_ViewCopyAnnotations(0), 1);

    // The other process pastes while this one serves the clipboard.
    QProcess paster;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIEWCLIP_ROLE", "paster");
    paster.setProcessEnvironment(env);
    paster.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&paster, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    paster.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipboardRole.Paster"});
    ASSERT_TRUE(paster.waitForStarted(10000));
    loop.exec();
    ASSERT_EQ(paster.state(), QProcess::NotRunning) << "the paster did not finish";
    EXPECT_EQ(paster.exitCode(), 0) << paster.readAll().toStdString();

    // The paster put the shifted block back and owned the clipboard until it
    // ended. A block of this process again: the flush asks (the default host
    // answers No) and empties the clipboard.
    ASSERT_EQ(qq_ViewCopyAnnotations(0), 1);
    EXPECT_EQ(qq_FlushClipboard(), 1);
    EXPECT_EQ(qq_FlushClipboard(), 0);
}

TEST_F(ClipboardRole, Paster) {
    if (!is("paster")) GTEST_SKIP() << "run by the copier";
    app();
    EXPECT_EQ(qq_FlushClipboard(), 0) << "another process's block is not asked about";
    EXPECT_EQ(qq_ViewAnnPaste(0), 0u);
    const auto all = objects();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, ANN_TYPE_RECT);
    EXPECT_EQ(all[0].left, 110);
    EXPECT_EQ(all[0].top, 210);
    EXPECT_EQ(all[0].right, 310);
    EXPECT_EQ(all[0].bottom, 410);
}
