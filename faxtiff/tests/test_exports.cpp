// The shared library as programs see it: the exports by name, nothing else
// visible, and one conversion and read-back through them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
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

}  // namespace
