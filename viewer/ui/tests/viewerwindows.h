// What the window tests share: the application and a started viewer
// (core and frame) in this process; the faxes and the client language come
// from viewerfaxes.h.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "document.h"
#include "mainframe.h"
#include "sandbox.h"
#include "vad32qq.h"
#include "viewer/app.h"
#include "viewerfaxes.h"

namespace {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "viewer_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

using viewertest::pagesOf;
using viewertest::writeFax;

}  // namespace

// Named, not file-local: the test classes derive from it.
namespace viewerwindows {

struct ViewerTest : ::testing::Test {
    ulvtest::Sandbox box;
    std::string fax3 = box.path("3page.tif");
    std::unique_ptr<viewerui::CMainFrame> frame;
    std::unique_ptr<viewer::CImgviewApp> core;

    void SetUp() override {
        app();
        viewertest::setClientLanguage();
        ASSERT_TRUE(writeFax(fax3, 3));
        ASSERT_EQ(pagesOf(fax3), 3);
    }
    void TearDown() override {
        frame.reset();  // documents close before the core goes
        core.reset();
    }
    // A started viewer (core and frame) in this process.
    void start() {
        frame = std::make_unique<viewerui::CMainFrame>();
        core = std::make_unique<viewer::CImgviewApp>(*frame, VIEWER_BIN_DIR);
        auto r = core->InitInstance("");
        ASSERT_TRUE(r.run);
        frame->attach(core.get());
    }
};

}  // namespace viewerwindows

using viewerwindows::ViewerTest;
