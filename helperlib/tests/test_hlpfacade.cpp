// The helper facade: each slot reaches its own helper function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testfolder.h"
#include "ulvhlps/hlpfacade.h"
#include "w32/error.h"

using ulvhlps::gethlp;
using ulvhlps::hlp_c;
using ulvhlps::testing::TestFolder;
using ulvhlps::testing::wide;
using ulvhlps::testing::writebytes;

// A slot is checked in one of two ways: its result is compared with a direct hlp_c call on equal
// input, or with the fixed value expected for that input.
TEST(HelperFacade, SlotsForwardToTheirOwnFunctions) {
    ulvhlps::hlp_c_ex& h = *gethlp();
    const char* path = "/spool/job.fax.tif";
    EXPECT_STREQ(h.getextension(path), hlp_c::getextension(path));
    EXPECT_STREQ(h.getfilename(path), hlp_c::getfilename(path));
    // The second argument may be a whole file name: its own extension is compared, ignoring case.
    // Only the last extension of the path counts, so job.fax.tif is a tif and not a fax.
    EXPECT_EQ(h.isextension(path, "x.TIF"), 1);
    EXPECT_EQ(h.isextension(path, "fax"), 0);

    char a[64] = "/spool/job.fax.tif", b[64] = "/spool/job.fax.tif";
    h.changefilenameandext(a, sizeof a, "cover", ".txt");
    hlp_c::changefilenameandext(b, sizeof b, "cover", ".txt");
    EXPECT_STREQ(a, b);
    std::strcpy(a, "/spool/job.tif");
    EXPECT_EQ(h.changeextension(a, "page.png"), 1);
    EXPECT_STREQ(a, "/spool/job.png");

    std::strcpy(a, "Dear NAME,");
    EXPECT_EQ(h.replacenocase(a, sizeof a, "name", "Ann"), 1);
    EXPECT_STREQ(a, "Dear Ann,");
    std::strcpy(a, "/spool/");
    h.removebackslash(a);
    EXPECT_STREQ(a, "/spool");
    EXPECT_EQ(h.isempty(""), 1);
    EXPECT_EQ(h.isempty("x"), 0);
    EXPECT_EQ(h.isemptyw(nullptr), 1);
    EXPECT_EQ(h.isemptyw(u"x"), 0);

    // Both draws start from the same seed. Without the second seeding the slot would draw the next
    // number of the sequence instead of repeating first.
    hlp_c::setrandomseed(77);
    const int first = hlp_c::getrandom(1000);
    hlp_c::setrandomseed(77);
    EXPECT_EQ(h.getrandom(1000), first);

    char text[128], direct[128];
    EXPECT_EQ(h.formatmessage(text, sizeof text, w32::ERROR_ACCESS_DENIED, nullptr),
              hlp_c::formatmessage(direct, sizeof direct, w32::ERROR_ACCESS_DENIED, nullptr));
    EXPECT_STREQ(text, direct);
    w32::DWORD major = 0, minor = 0, build = 0, m2 = 0, n2 = 0, b2 = 0;
    EXPECT_EQ(h.getosversion(&major, &minor, &build), hlp_c::getosversion(&m2, &n2, &b2));
    EXPECT_EQ(major, m2);
}

TEST(HelperFacade, FileSlotsForwardToTheirOwnFunctions) {
    ulvhlps::hlp_c_ex& h = *gethlp();
    TestFolder t;
    const std::string sub = t.path("sub"), file = t.path("sub/job.tif");
    EXPECT_EQ(h.doesdirectoryexist(sub.c_str()), 0);
    EXPECT_NE(h.createdirectory(sub.c_str()), 0);
    EXPECT_EQ(h.doesdirectoryexistw(wide(sub).c_str()), 1);
    EXPECT_EQ(h.createdirectoryw(wide(sub).c_str()), 0);  // exists already
    writebytes(file, "0123456789");
    EXPECT_EQ(h.doesfileexist(file.c_str()), 1);
    EXPECT_EQ(h.doesfileexistw(wide(file).c_str()), 1);
    EXPECT_EQ(h.waitforfile(file.c_str(), 0), 1);
    EXPECT_EQ(h.waitforfilew(wide(t.path("sub/none.tif")).c_str(), 0), 0);
    // With 1 as last argument the 4 is taken off the length instead of becoming it: 10 bytes
    // written, 10 - 4 = 6 left.
    EXPECT_EQ(h.setfilelength(file.c_str(), 4, 1), 1);
    EXPECT_EQ(hlp_c::getfilesize(file.c_str()), 6u);

    char name[64], path[512];
    // name receives the bare file name, and path the folder, a slash and that name. ASSERT ends
    // the test on failure, before the buffers are read.
    ASSERT_EQ(h.getuniquefilename(sub.c_str(), "bxd", name, sizeof name, path, sizeof path, "SM"), 1);
    EXPECT_EQ(std::string(name).substr(0, 2), "SM");
    EXPECT_EQ(std::string(path), sub + "/" + name);
    ASSERT_EQ(h.getuniquefilename(sub.c_str(), "bxd", name, sizeof name, path, sizeof path), 1);
    EXPECT_EQ(std::strlen(name), 12u);  // eight digits, dot, extension: no prefix

    char module[512], direct[512];
    ASSERT_EQ(h.getmodulepath("bxclient.ini", nullptr, module, sizeof module, nullptr), 1);
    ASSERT_EQ(hlp_c::getmodulepath("bxclient.ini", nullptr, direct, sizeof direct, nullptr), 1);
    EXPECT_STREQ(module, direct);

    EXPECT_EQ(h.deletefilesw(wide(sub).c_str(), 0), 1);
    EXPECT_EQ(h.doesfileexist(file.c_str()), 0);
    EXPECT_EQ(h.deletefiles(sub.c_str(), 1), 1);
    EXPECT_EQ(h.doesdirectoryexist(sub.c_str()), 0);
}

TEST(HelperFacade, MakeFileNameUniqueWithoutFlagIsShortNames) {
    ulvhlps::hlp_c_ex& h = *gethlp();
    TestFolder t;
    writebytes(t.path("longname.txt"), "");
    char without[512], zero[512], longnames[512];
    for (char* b : {without, zero, longnames}) std::snprintf(b, 512, "%s", t.path("longname.txt").c_str());
    EXPECT_EQ(h.makefilenameunique(without, sizeof without), 1);
    EXPECT_EQ(h.makefilenameunique(zero, sizeof zero, 0), 1);
    EXPECT_EQ(h.makefilenameunique(longnames, sizeof longnames, 1), 1);
    // Equal names also show that a call only picks the name: had the first one created
    // longnam1.txt, the second would have had to pass over it.
    EXPECT_STREQ(without, zero);
    // The short form keeps eight characters including the digit, so longname loses its e: 7 + 1 =
    // 8. The long form below appends the digit to the full name.
    EXPECT_EQ(std::string(without), t.path("longnam1.txt"));
    EXPECT_EQ(std::string(longnames), t.path("longname1.txt"));
}

TEST(HelperFacade, NameWithoutSizeHolds256Characters) {
    ulvhlps::hlp_c_ex& h = *gethlp();
    TestFolder t;
    const std::string ext(300, 'x');  // makes a name far beyond 256 characters
    char name[400], path[1024];
    // The filler makes a write past the terminator at name[256] visible.
    std::memset(name, '#', sizeof name);
    ASSERT_EQ(h.getuniquefilename(t.dir().c_str(), ext.c_str(), name, path, sizeof path, "AB"), 1);
    EXPECT_EQ(std::strlen(name), 256u);
    EXPECT_EQ(name[257], '#');  // nothing written beyond the 257 characters
    // Skips the folder and the slash after it, leaving the file name: 2 prefix characters, 8
    // digits, a dot and 300 for the extension, 311 in all.
    const std::string whole = std::string(path).substr(t.dir().size() + 1);
    EXPECT_EQ(whole.size(), 2u + 8u + 1u + 300u);  // the path is not cut
    EXPECT_EQ(whole.substr(0, 256), name);
}

TEST(HelperFacade, NameWithoutSizeReachesAReplacedFullForm) {
    struct recorder : ulvhlps::hlp_c_ex {
        int calls = 0, namesize = 0;
        const char* prefix = nullptr;
        int getuniquefilename(const char*, const char*, char*, int size, char*, int, const char* p) override {
            ++calls;
            namesize = size;
            prefix = p;
            // 5 is neither 0 nor 1, so finding it at the caller shows that the result is passed
            // back unchanged.
            return 5;
        }
    } derived;
    // The override hides the shorter overload in recorder, so the call needs a reference to the
    // base type.
    ulvhlps::hlp_c_ex& h = derived;
    char name[300], path[300];
    EXPECT_EQ(h.getuniquefilename("/spool", "bxd", name, path, sizeof path, "SM"), 5);
    EXPECT_EQ(derived.calls, 1);
    // The short form passes 257, which is 256 characters plus the terminator, whatever the real
    // size of the buffer, here 300. A caller must therefore provide at least 257.
    EXPECT_EQ(derived.namesize, 257);
    EXPECT_STREQ(derived.prefix, "SM");
}
