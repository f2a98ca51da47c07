// What the window tests share: the application, faxes written by the
// kit, the client language, and a started viewer (core and frame) in this
// process.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "document.h"
#include "mainframe.h"
#include "sandbox.h"
#include "ulvhlps/registry.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "viewer/app.h"
#include "viewer/wire.h"

namespace {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "viewer_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A fax of `pages` blank fine pages written by the kit's writer.
inline bool writeFax(const std::string& path, int pages) {
    std::int16_t blank = qq_OpenFile(viewerui::kBlankPage);
    if (blank < 0) return false;
    std::uint32_t bitmap = qq_LoadBitmap(blank, nullptr);
    bool ok = bitmap && qq_FaxOpenFile(path.c_str(), 0, 1, 1) == 0;
    for (int p = 0; ok && p < pages; ++p) {
        if (p) ok = qq_FaxBeginNextPage() == 0;
        ok = ok && qq_FaxDumpBitmap(bitmap, std::int16_t(p), 0, 0, 0, 0, 0, 0) == 0 && qq_FaxEndPage() == 0;
    }
    ok = qq_FaxCloseFile() == 0 && ok;
    qq_DeleteBitmap(bitmap);
    qq_CloseFile(blank);
    return ok;
}

inline int pagesOf(const std::string& path) {
    std::int16_t h = qq_OpenFile(path.c_str());
    if (h < 0) return -1;
    int n = qq_GetNumberOfPages(h);
    qq_CloseFile(h);
    return n;
}

inline void setLanguage() {
    ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(k.open(viewer::kClientConfigKey, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(k.setstring(u"language", u"english", 0));
}

struct ViewerTest : ::testing::Test {
    ulvtest::Sandbox box;
    std::string fax3 = box.path("3page.tif");
    std::unique_ptr<viewerui::CMainFrame> frame;
    std::unique_ptr<viewer::CImgviewApp> core;

    void SetUp() override {
        app();
        setLanguage();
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

}  // namespace
