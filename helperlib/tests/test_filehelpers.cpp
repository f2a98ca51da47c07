#include "ulvhlps/filehelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testfolder.h"
#include "ulvhlps/hlp.h"

using ulvhlps::hlp_c;
using namespace ulvhlps::testing;

namespace {

std::string hexpart(const std::string& name, std::size_t prefixlen) { return name.substr(prefixlen, 8); }

}  // namespace

TEST(FileExistence, FilesFoldersPatterns) {
    TestFolder t;
    writebytes(t.path("a.txt"), "x");
    std::filesystem::create_directory(t.path("sub"));
    struct Case {
        std::string path;
        int file, dir;
    } cases[] = {
        {t.path("a.txt"), 1, 0},        // a file is no folder: file/*.* finds nothing
        {t.path("sub"), 1, 1},          {t.path("sub/"), 0, 1},  // "sub/" has no last part to find
        {t.path("sub\\"), 0, 1},        // a trailing '\' is the separator
        {t.path("missing"), 0, 0},      {t.path("*.txt"), 1, 0},
        {t.path("?.TXT"), 1, 0},        // the search ignores case
        {t.path("missing/a.txt"), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hlp_c::doesfileexist(c.path.c_str()), c.file) << c.path;
        EXPECT_EQ(hlp_c::doesfileexistw(wide(c.path).c_str()), c.file) << c.path;
        EXPECT_EQ(hlp_c::doesdirectoryexist(c.path.c_str()), c.dir) << c.path;
        EXPECT_EQ(hlp_c::doesdirectoryexistw(wide(c.path).c_str()), c.dir) << c.path;
    }
    EXPECT_EQ(hlp_c::doesfileexist(""), 0);
    EXPECT_EQ(hlp_c::doesfileexist(nullptr), 0);
    EXPECT_EQ(hlp_c::doesdirectoryexistw(nullptr), 0);
    // Narrow paths are ANSI (UTF-8 here) text.
    writebytes(t.path("Gr\xC3\xBC\xC3\x9F" "e.txt"), "x");
    EXPECT_EQ(hlp_c::doesfileexist(t.path("Gr\xC3\xBC\xC3\x9F" "e.txt").c_str()), 1);
    EXPECT_EQ(hlp_c::doesfileexistw((wide(t.dir()) + u"/Gr\u00fc\u00dfe.txt").c_str()), 1);
}

TEST(FileSize, SizesAndLengths) {
    TestFolder t;
    std::string f = t.path("ten.bin");
    EXPECT_EQ(hlp_c::getfilesize(t.path("missing").c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(hlp_c::getfilesize(nullptr), 0xFFFFFFFFu);
    struct Case {
        int mode;
        long n;
        int result;
        long size;
    } cases[] = {
        {0, 3, 1, 3}, {1, 4, 1, 6}, {2, 4, 1, 14}, {7, 4, 1, 10},
        {1, 20, 0, 10},  // a negative length is refused and changes nothing
    };
    for (const auto& c : cases) {
        writebytes(f, "0123456789");
        EXPECT_EQ(hlp_c::getfilesize(f.c_str()), 10u);
        EXPECT_EQ(hlp_c::setfilelength(f.c_str(), c.n, c.mode), c.result) << c.mode << " " << c.n;
        EXPECT_EQ(hlp_c::getfilesizew(wide(f).c_str()), static_cast<unsigned long>(c.size)) << c.mode;
    }
    writebytes(f, "0123456789");
    EXPECT_EQ(hlp_c::setfilelengthw(wide(f).c_str(), 2, 2), 1);
    EXPECT_EQ(readbytes(f), std::string("0123456789\0\0", 12));
    EXPECT_EQ(hlp_c::setfilelength(t.path("missing").c_str(), 1, 0), 0);
    EXPECT_EQ(hlp_c::setfilelength(nullptr, 1, 0), 0);
    EXPECT_GT(hlp_c::getdiskfreespace(t.dir().c_str()), 0);
    EXPECT_EQ(hlp_c::getdiskfreespacew(wide(t.path("missing")).c_str()), -1);
}

TEST(Folders, CreateSingleFolder) {
    TestFolder t;
    EXPECT_NE(hlp_c::createdirectory(t.path("new/").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(t.path("new")));
    EXPECT_EQ(hlp_c::createdirectory(t.path("new").c_str()), 0);  // exists: the name was taken
    EXPECT_EQ(hlp_c::createdirectoryw(wide(t.path("a/b")).c_str()), 0);  // no missing parents
    EXPECT_EQ(hlp_c::createdirectory(nullptr), 0);
}

// Files of the folder go, subfolders and read-only files stay; a link to a
// folder outside is removed as a link and what it points to survives.
TEST(Folders, DeleteFilesKeepsFoldersAndNeverFollowsLinks) {
    TestFolder t, outside;
    std::string d = t.path("work");
    writebytes(d + "/a.txt", "a");
    writebytes(d + "/.hidden", "h");
    writebytes(d + "/ro.txt", "r");
    chmod((d + "/ro.txt").c_str(), 0444);
    writebytes(d + "/sub/inner.txt", "i");
    writebytes(outside.path("keep.txt"), "k");
    ASSERT_EQ(symlink(outside.dir().c_str(), (d + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.path("keep.txt").c_str(), (d + "/filelink").c_str()), 0);

    EXPECT_EQ(hlp_c::deletefiles(d.c_str(), 1), 1);
    EXPECT_FALSE(present(d + "/a.txt"));
    EXPECT_FALSE(present(d + "/.hidden"));
    EXPECT_FALSE(present(d + "/link"));
    EXPECT_FALSE(present(d + "/filelink"));
    EXPECT_TRUE(present(d + "/ro.txt"));
    EXPECT_TRUE(present(d + "/sub/inner.txt"));
    EXPECT_TRUE(present(d));  // not empty, so the removal failed quietly
    EXPECT_EQ(readbytes(outside.path("keep.txt")), "k");

    chmod((d + "/ro.txt").c_str(), 0644);
    std::filesystem::remove_all(d + "/sub");
    EXPECT_EQ(hlp_c::deletefilesw(wide(d + "/").c_str(), 1), 1);
    EXPECT_FALSE(present(d));

    EXPECT_EQ(hlp_c::deletefiles(t.path("missing").c_str(), 1), 0);
    EXPECT_EQ(hlp_c::deletefiles(nullptr, 0), 0);
    EXPECT_EQ(hlp_c::deletefiles("", 0), 0);  // would be the current folder
}

// A folder path that is a link names no folder to delete in: nothing goes,
// neither in the link's target nor the link.
TEST(Folders, DeleteFilesRefusesALinkToAFolder) {
    TestFolder t, outside;
    writebytes(outside.path("keep.txt"), "k");
    writebytes(outside.path("sub/inner.txt"), "i");
    ASSERT_EQ(symlink(outside.dir().c_str(), t.path("link").c_str()), 0);
    for (const std::string& given : {t.path("link"), t.path("link") + "/"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(hlp_c::deletefiles(given.c_str(), 1), 0);
        EXPECT_EQ(hlp_c::deletefilesw(wide(given).c_str(), 1), 0);
        EXPECT_EQ(readbytes(outside.path("keep.txt")), "k");
        EXPECT_TRUE(present(outside.path("sub/inner.txt")));
        EXPECT_TRUE(present(t.path("link")));
    }
    // The same for a tree whose path ends with a separator: only the link goes.
    EXPECT_EQ(hlp_c::deletedirectorytreew(wide(t.path("link") + "/").c_str()), 1);
    EXPECT_FALSE(present(t.path("link")));
    EXPECT_EQ(readbytes(outside.path("keep.txt")), "k");
    EXPECT_TRUE(present(outside.path("sub/inner.txt")));
}

TEST(Folders, DeleteTreeRemovesLinksNotTargets) {
    TestFolder t, outside;
    std::string d = t.path("tree");
    writebytes(d + "/a.txt", "a");
    writebytes(d + "/one/two/deep.txt", "d");
    writebytes(d + "/one/ro.txt", "r");
    chmod((d + "/one/ro.txt").c_str(), 0444);
    writebytes(outside.path("sub/keep.txt"), "k");
    writebytes(outside.path("target.txt"), "t");
    chmod(outside.path("target.txt").c_str(), 0444);
    ASSERT_EQ(symlink(outside.dir().c_str(), (d + "/one/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(outside.path("target.txt").c_str(), (d + "/filelink").c_str()), 0);

    EXPECT_EQ(hlp_c::deletedirectorytree(d.c_str()), 1);
    EXPECT_FALSE(present(d));
    EXPECT_EQ(readbytes(outside.path("sub/keep.txt")), "k");
    struct stat st;
    ASSERT_EQ(stat(outside.path("target.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);  // the link's target was not made writable

    // Entries whose names begin with a dot stay, and so does their folder.
    writebytes(d + "/x/.keep", "k");
    writebytes(d + "/x/y.txt", "y");
    EXPECT_EQ(hlp_c::deletedirectorytreew(wide(d + "/").c_str()), 1);
    EXPECT_TRUE(present(d + "/x/.keep"));
    EXPECT_FALSE(present(d + "/x/y.txt"));

    // A tree path that is itself a link: only the link goes.
    ASSERT_EQ(symlink(outside.dir().c_str(), t.path("toplink").c_str()), 0);
    EXPECT_EQ(hlp_c::deletedirectorytree(t.path("toplink").c_str()), 1);
    EXPECT_FALSE(present(t.path("toplink")));
    EXPECT_EQ(readbytes(outside.path("sub/keep.txt")), "k");

    EXPECT_EQ(hlp_c::deletedirectorytree(nullptr), 0);
    EXPECT_EQ(hlp_c::deletedirectorytree(""), 0);
}

TEST(UniqueNames, Format) {
    TestFolder t;
    std::string d = t.dir();
    const std::regex hex8("[0-9A-F]{8}");
    struct Case {
        std::string folder;
        const char* ext;
        const char* prefix;
        std::string pathstart;
        std::string nameprefix;
        std::string suffix;
    } cases[] = {
        {d + "/", "report.bxd", nullptr, d + "/", "", ".bxd"},
        {d + "\\", "bxd", nullptr, d + "/", "", ".bxd"},  // inside the folder, not beside it
        {d, "bxd", nullptr, d + "/", "", ".bxd"},
        {d, "a.b.tif", "fax", d + "/", "fax", ".tif"},
        {d, "x.tmp", "abcdef", d + "/", "abc", ".tmp"},
        {d, "x.tmp", "", d + "/", "", ".tmp"},
        {"", "bxd", "ab", "", "ab", ".bxd"},  // an empty folder gives the bare name
    };
    for (const auto& c : cases) {
        char name[64], path[512];
        ASSERT_EQ(hlp_c::getuniquefilename(c.folder.c_str(), c.ext, name, sizeof name, path, sizeof path, c.prefix), 1)
            << c.ext;
        std::string n = name;
        EXPECT_EQ(std::string(path), c.pathstart + n);
        EXPECT_EQ(n.substr(0, c.nameprefix.size()), c.nameprefix);
        EXPECT_TRUE(std::regex_match(hexpart(n, c.nameprefix.size()), hex8)) << n;
        EXPECT_EQ(n.substr(c.nameprefix.size() + 8), c.suffix) << n;
    }
    // Wide twin, and only one of the outputs.
    char16_t wname[32];
    ASSERT_EQ(hlp_c::getuniquefilenamew(u"/nowhere", u"bxd", wname, 32, nullptr, 0, u"fax"), 1);
    EXPECT_TRUE(std::regex_match(ascii(wname), std::regex("fax[0-9A-F]{8}\\.bxd")));
}

TEST(UniqueNames, ArgumentsAndBounds) {
    char name[64] = "old", path[64] = "old";
    EXPECT_EQ(hlp_c::getuniquefilename(nullptr, "bxd", name, 64, path, 64), 0);
    EXPECT_EQ(hlp_c::getuniquefilename("/d", nullptr, name, 64, path, 64), 0);
    EXPECT_EQ(hlp_c::getuniquefilename("/d", "bxd", nullptr, 0, nullptr, 0), 0);
    // A path that does not fit is refused (a cut path names another file).
    EXPECT_EQ(hlp_c::getuniquefilename("/some/folder", "bxd", name, 64, path, 10), 0);
    EXPECT_STREQ(path, "old");
    EXPECT_STREQ(name, "old");
    // The name output is cut to its size.
    EXPECT_EQ(hlp_c::getuniquefilename("/d", "bxd", name, 5, nullptr, 0), 1);
    EXPECT_EQ(std::strlen(name), 4u);
}

// Names already taken are skipped: a run of taken numbers just above the
// first name covers the next call's starting number.
TEST(UniqueNames, ExistingNamesSkipped) {
    TestFolder t;
    char name[64];
    ASSERT_EQ(hlp_c::getuniquefilename(t.dir().c_str(), "bxd", name, 64, nullptr, 0), 1);
    unsigned long first = std::stoul(std::string(name, 8), nullptr, 16);
    std::set<std::string> taken;
    for (unsigned long n = first + 1; n <= first + 3000; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%08lX.bxd", n & 0xFFFFFFFFul);
        writebytes(t.path(buf), "");
        taken.insert(buf);
    }
    char path[512];
    ASSERT_EQ(hlp_c::getuniquefilename(t.dir().c_str(), "bxd", name, 64, path, 512), 1);
    EXPECT_EQ(taken.count(name), 0u) << name;
    EXPECT_FALSE(present(path));
    EXPECT_GT(std::stoul(std::string(name, 8), nullptr, 16), first);
}

// Threads asking at the same time never get the same name, even when the
// time of one and the counter of another would add up to the same number.
TEST(UniqueNames, DistinctAcrossThreads) {
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&got, i] {
            for (int k = 0; k < kEach; ++k) {
                char name[32];
                if (hlp_c::getuniquefilename("/nonexistent-folder", "bxd", name, 32, nullptr, 0)) got[i].push_back(name);
            }
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (auto& v : got) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(UniqueNames, MakeFileNameUnique) {
    TestFolder t;
    writebytes(t.path("report.txt"), "");
    writebytes(t.path("longname.txt"), "");
    writebytes(t.path("twice.txt"), "");
    writebytes(t.path("twice1.txt"), "");
    writebytes(t.path("noext"), "");
    struct Case {
        std::string in;
        int longnames;
        int result;
        std::string out;
    } cases[] = {
        {"report.txt", 0, 1, "report1.txt"},      // 6 + 1 characters fit in 8
        {"longname.txt", 0, 1, "longnam1.txt"},   // the number takes the last character's place
        {"longname.txt", 1, 1, "longname1.txt"},
        {"twice.txt", 0, 1, "twice2.txt"},
        {"absent.txt", 0, 1, "absent.txt"},       // nothing there: unchanged
        {"noext", 0, 0, "noext"},
    };
    for (const auto& c : cases) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%s", t.path(c.in).c_str());
        EXPECT_EQ(hlp_c::makefilenameunique(buf, sizeof buf, c.longnames), c.result) << c.in;
        EXPECT_EQ(std::string(buf), t.path(c.out));
        char16_t wbuf[512];
        std::u16string w = wide(t.path(c.in));
        std::memcpy(wbuf, w.c_str(), (w.size() + 1) * 2);
        EXPECT_EQ(hlp_c::makefilenameuniquew(wbuf, 512, c.longnames), c.result) << c.in;
        EXPECT_EQ(ascii(wbuf), t.path(c.out));
    }
    // A path stored by a Windows client keeps its separator.
    std::string win = t.dir() + "\\report.txt";
    EXPECT_EQ(hlp_c::makefilenameunique(win.data(), static_cast<int>(win.size() + 1)), 1);  // does not exist as such
    // A result that does not fit changes nothing.
    std::string p = t.path("report.txt");
    std::vector<char> small(p.begin(), p.end());
    small.push_back(0);
    EXPECT_EQ(hlp_c::makefilenameunique(small.data(), static_cast<int>(small.size())), 0);
    EXPECT_EQ(std::string(small.data()), p);
    EXPECT_EQ(hlp_c::makefilenameunique(nullptr, 10), 0);
    EXPECT_EQ(hlp_c::makefilenameunique(small.data(), 0), 0);
}

TEST(UniqueNames, FolderNames) {
    TestFolder t;
    char name[16], path[512];
    ASSERT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), "My:Folder/2020", name, path, 512, 0), 1);
    EXPECT_STREQ(name, "My_Folde");
    EXPECT_EQ(std::string(path), t.path("My_Folde"));
    std::filesystem::create_directory(path);
    ASSERT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), "My:Folder/2020", name, path, 512, 0), 1);
    EXPECT_STREQ(name, "My_Fol00");
    std::filesystem::create_directory(path);
    ASSERT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), "My:Folder/2020", name, nullptr, 0, 0), 1);
    EXPECT_STREQ(name, "My_Fol01");

    ASSERT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), nullptr, name, nullptr, 0, 1), 1);
    EXPECT_STREQ(name, "dir");
    std::filesystem::create_directory(t.path("dir"));
    char16_t wname[16];
    ASSERT_EQ(hlp_c::getuniquefoldernamew(wide(t.dir()).c_str(), nullptr, wname, nullptr, 0, 1), 1);
    EXPECT_EQ(std::u16string(wname), u"dir00");
    // The name output holds 16 characters; longer names are cut there.
    ASSERT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), "averyveryverylongname", name, path, 512, 1), 1);
    EXPECT_STREQ(name, "averyveryverylo");
    EXPECT_EQ(std::string(path), t.path("averyveryverylongname"));
    EXPECT_EQ(hlp_c::getuniquefoldername(nullptr, "x", name, path, 512, 0), 0);
    EXPECT_EQ(hlp_c::getuniquefoldername(t.dir().c_str(), "x", nullptr, nullptr, 0, 0), 0);
}

TEST(TempNames, TempPathAndFileNames) {
    char temp[512];
    ASSERT_EQ(hlp_c::gettemppath(temp, sizeof temp), 1);
    std::string tp = temp;
    EXPECT_EQ(tp.back(), '/');
    EXPECT_EQ(tp.rfind(std::getenv("XDG_RUNTIME_DIR"), 0), 0u) << tp;  // the private folder in the sandbox
    char small[4] = "old";
    EXPECT_EQ(hlp_c::gettemppath(small, sizeof small), 0);
    EXPECT_STREQ(small, "old");

    struct Case {
        const char* ext;
        const char* name;
        const char* suffix;
    } cases[] = {{nullptr, "letter.doc", ".doc"}, {nullptr, nullptr, ".TMP"}, {"fax", "letter.doc", ".fax"},
                 {"", "noext", ".TMP"}, {"x.tif", nullptr, ".tif"}};
    for (const auto& c : cases) {
        char out[512];
        ASSERT_EQ(hlp_c::gettempfilename(out, sizeof out, c.ext, c.name), 1);
        std::string o = out;
        EXPECT_EQ(o.rfind(tp, 0), 0u) << o;
        EXPECT_EQ(o.substr(o.size() - std::strlen(c.suffix)), c.suffix) << o;
        EXPECT_FALSE(present(o));  // only named
    }
    char16_t wout[512];
    EXPECT_EQ(hlp_c::gettempfilenamew(wout, 512, u"bxd", nullptr), 1);
    EXPECT_EQ(hlp_c::gettempfilename(nullptr, 10, nullptr, nullptr), 0);
}

TEST(Waiting, WaitForFile) {
    TestFolder t;
    writebytes(t.path("there"), "");
    EXPECT_EQ(hlp_c::waitforfile(t.path("there").c_str(), 0), 1);
    EXPECT_EQ(hlp_c::waitforfilew(wide(t.path("absent")).c_str(), 0), 0);
    std::thread maker([&t] { writebytes(t.path("later"), ""); });
    EXPECT_EQ(hlp_c::waitforfile(t.path("later").c_str(), 60000), 1);
    maker.join();
    EXPECT_EQ(hlp_c::waitforfile(nullptr, 0), 0);
}
