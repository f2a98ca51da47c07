// Burns of documents far longer than memory would hold whole: thousands of
// pages in an address space that holds a few, and a burn that runs out of
// memory, which must stop with its error and leave nothing behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "addresslimit.h"
#include "faxfiles.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"

namespace {

const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";

// An annotation file of `pages` blank pages of the given size, a frame on
// its first and last page.
std::string blankdocument(ulvtest::Sandbox& box, const std::string& name, const std::string& size, int pages) {
    const std::string script = box.path(name + ".txt"), ano = box.path(name + ".ano");
    EXPECT_TRUE(ulvtest::writeFile(script, "rect 10 10 500 300 width=5\nrect 10 10 500 300 width=5 page=" +
                                               std::to_string(pages) + "\n"));
    EXPECT_EQ(faxtest::run(tool + " save '&" + size + "x204x196x1x" + std::to_string(pages) + "' " + ano +
                           " --objects " + script),
              0);
    return ano;
}

// Burns the document in an address space of what this process has once the
// document is open plus `extra` bytes (no cap under the address sanitizer):
// 0 burnt, 1 stopped for want of memory (merge 4, last error -30), else
// 10 + the merge's answer, 9 when the document does not open.
int burncapped(const std::string& ano, const std::string& out, unsigned long long extra) {
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, ano.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 2);
    if (h < 0) return 9;
    ulvtest::limitAddressSpace(extra);
    const std::int16_t r = qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0);
    const std::int32_t error = qq_GetLastError();
    if (r == 0) return 0;
    return r == 4 && error == -30 ? 1 : 10 + r;
}

// The names in a folder that a writer's work would leave: hidden ones.
std::string hiddennames(const std::string& folder) {
    std::string found;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found += std::string(e->d_name) + " ";
        closedir(d);
    }
    return found;
}

}  // namespace

// 2,000 fine pages (about 470 KB each as bits) burnt in an address space
// of 160 MB more than the open document takes: every page is written, each
// with its page number and the total.
TEST(LongBurnDeathTest, ThousandsOfPagesBurnInTheMemoryOfAFewPages) {
    ulvtest::Sandbox box;
    const std::string ano = blankdocument(box, "long", "1728x2200", 2000), out = box.path("long.tif");
    EXPECT_EXIT(std::exit(burncapped(ano, out, 160ull << 20)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(qq_FaxFinishFile(out.c_str(), 2000), 0) << "pages 0..1999 of 2000";
    const std::int16_t burnt = qq_OpenFile(out.c_str());
    ASSERT_GE(burnt, 0);
    EXPECT_EQ(qq_SetPage(burnt, 1999), 0);
    EXPECT_EQ(qq_GetTrueImgHeight(burnt), 2200);
    qq_CloseFile(burnt);
    EXPECT_EQ(hiddennames(box.dir()), "");
}

// Pages of 10,000 x 10,000 pixels in an address space of 16 MB more than the
// open document takes, too little for one of them: the burn stops with the
// kit's out-of-memory error, and neither the output nor any work file of it
// is left. bxannotate says so, in an address space that holds a small page
// but not such a one.
TEST(LongBurnDeathTest, ABurnThatRunsOutOfMemoryStopsAndLeavesNothing) {
    if (ulvtest::addressSanitizer()) GTEST_SKIP() << "no address-space cap under the address sanitizer";
    ulvtest::Sandbox box;
    const std::string huge = blankdocument(box, "huge", "10000x10000", 3), out = box.path("huge.tif");
    EXPECT_EXIT(std::exit(burncapped(huge, out, 16ull << 20)), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::ifstream(out).good()) << "no output";
    EXPECT_EQ(hiddennames(box.dir()), "") << "no work folder";

    const std::string small = blankdocument(box, "small", "1728x2200", 1);
    const std::string cap = ulvtest::addressLimitPrefix(120 * 1024);
    if (faxtest::run("sh -c '" + cap + "exec " + tool + " burn " + small + " " + box.path("small.tif") + "'") != 0)
        GTEST_SKIP() << "bxannotate needs more than 120 MB to start here";
    std::string said;
    EXPECT_EQ(faxtest::run("sh -c '" + cap + "exec " + tool + " burn " + huge + " " + out + " 2>&1'", &said), 1);
    EXPECT_NE(said.find("out of memory"), std::string::npos) << said;
    EXPECT_FALSE(std::ifstream(out).good()) << "no output";
    EXPECT_EQ(hiddennames(box.dir()), "") << "no work folder";
}
