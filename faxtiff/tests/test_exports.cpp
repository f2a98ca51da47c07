// The shared library as programs see it: the exports by name, nothing else
// visible, and one conversion and read-back through them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "faxfiles.h"
#include "faxtiff/bitmap.h"
#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "faxtiff/tiffpage.h"
#include "sandbox.h"

namespace {

TEST(Exports, ByNameAndNothingElse) {
    const std::string lib = std::string(ULV_PROGRAM_DIR) + "/libbxpages.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name :
         {"tiffOpenFile", "tiffCreateFile", "tiffCloseFile", "tiffFindFirstPage", "tiffFindNextPage", "tiffAppendPage",
          "tiffRewindPage", "tiffReadData", "tiffWriteData", "tiffGetFileHandle", "tiffCopyData", "tiffCountPages",
          "tiffReadDataFast", "tiffInvertPage", "tiffIsColourTiff", "tiffIsGroup4Tiff", "EncodeLine", "tiffEncodeLine",
          "tiffReadLine", "tiffReadLineEx", "tiffAppendPageFromBitmap", "tiffDisplayPage", "tiffConvertBxk",
          "tiffConvertBxkW"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    for (const char* name : {"tiffProcessEx", "tiffProcess", "_ZN11Bitmap_1bppC1Ev", "_ZN6BitmapC1Ev",
                             "_ZN10tiffpage_cC1Ev", "_ZN12PixelsBufferC1EiiPh"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    EXPECT_EQ(dlsym(h, "_ZN7bxpages14T4LineEncoderEPKhiPhiii"), nullptr);
    EXPECT_EQ(dlsym(h, "_ZN7bxpages4slotEi"), nullptr);
    dlclose(h);
}

TEST(Exports, ConversionThroughTheLinkedLibrary) {
    ulvtest::Sandbox box;
    const std::string job = box.path("job.bxk"), out = box.path("job.tif");
    ASSERT_TRUE(faxtest::writefile(job, "<sf><op><a4><nr><sp><sl216>" + std::string(216, '\xF0') + "<ep><ef>"));
    ASSERT_EQ(tiffConvertBxk(job.c_str(), out.c_str()), 0);
    EXPECT_EQ(tiffCountPages(out.c_str()), 1);
    int h = -1;
    ASSERT_EQ(tiffOpenFile(out.c_str(), &h), 0);
    tiffpageinfo_s d{};
    ASSERT_EQ(tiffFindFirstPage(h, &d), 0);
    EXPECT_EQ(d.length, 1143);
    EXPECT_EQ(d.yres, 98);
    unsigned char line[2048];
    EXPECT_GT(tiffReadLine(h, line, sizeof line, 0), 0);
    EXPECT_EQ(tiffCloseFile(h), 0);
}

TEST(Exports, MergeBitmapAndPageThroughTheLinkedLibrary) {
    ulvtest::Sandbox box;
    const std::string a = box.path("a.tif"), out = box.path("out.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(a, {{1728, 300, 196, faxtest::randompage(300, 9)}}));
    const char* list[] = {a.c_str(), a.c_str(), nullptr};
    const rendertext_s rt{u"<page>/<totalpages>", "Arial", 12, 0};
    const tiffop_s ops[] = {{TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&rt)}, {TIFFOP_END, 0}};
    ASSERT_EQ(tiffProcessEx(list, out.c_str(), ops, 1, nullptr), 1);
    EXPECT_EQ(tiffCountPages(out.c_str()), 2);
    Bitmap_1bpp b;
    ASSERT_TRUE(b.CreateBitmapFromTiff(out.c_str()));
    EXPECT_EQ(b.InfoHeader().height, 300);
    tiffpage_c page;
    ASSERT_EQ(page.load(out.c_str(), 2), 1);
    EXPECT_EQ(page.getheight(), 300);
}

}  // namespace
