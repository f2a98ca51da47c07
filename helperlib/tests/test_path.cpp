/*
 * Checks the path helpers of hlp_c, which find the file name or extension in a path or edit a path
 * in the caller's buffer. Both the slash and the backslash count as separators, because stored
 * paths may come from Windows. The edits change the text in place, so each case first copies its
 * path into a local array. Where a size is given and the result does not fit, changefilenameandext
 * cuts it, while the other sized calls return 0 and leave the text as it was.
 */
#include "ulvhlps/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ulvhlps/hlp.h"

using ulvhlps::hlp_c;

TEST(PathPieces, FileNameAndExtension) {
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/dir/readme.txt", "readme.txt", "txt"},
        {"readme.txt", "readme.txt", "txt"},
        {"/dir/readme", "readme", "readme"},   // no dot: the file name itself
        {"C:\\dir\\old.txt", "old.txt", "txt"},  // stored by a Windows client
        {"/home/u/.local/share/ulv/book", "book", "book"},  // dots in folders are not extensions
        {"/home/u/.local/share/ulv/a.b.csv", "a.b.csv", "csv"},
        {"/dir/", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(hlp_c::getfilename(c.path), c.name) << c.path;
        EXPECT_STREQ(hlp_c::getextension(c.path), c.ext) << c.path;
    }
    // Null is handed back as null. The casts choose between the narrow and wide overloads or state
    // the pointer type.
    EXPECT_EQ(hlp_c::getfilename(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(hlp_c::getextensionw(static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(std::u16string(hlp_c::getextensionw(u"/d/x.TIF")), u"TIF");
}

TEST(PathPieces, IsExtension) {
    struct Case {
        const char* path;
        // Either a file name or a bare extension: b.txt and txt both ask for txt, without regard
        // to case. Null only asks whether the path has an extension at all.
        const char* name;
        int result;
    } cases[] = {
        {"a.TXT", "b.txt", 1}, {"a.TXT", "txt", 1},           {"a.TXT", nullptr, 1},
        {"/dir/readme", nullptr, 0}, {"/dir/readme", "txt", 0}, {"a.txt", "b.ini", 0},
        {"/x.y/readme", nullptr, 0}, {"a.tiff", "tif", 0},
    };
    // For /dir/readme getextension returns the file name, yet isextension must answer 0, so a
    // result from the former alone does not prove an extension.
    for (const auto& c : cases)
        EXPECT_EQ(hlp_c::isextension(c.path, c.name), c.result) << c.path << " " << (c.name ? c.name : "null");
    EXPECT_EQ(hlp_c::isextension(nullptr, "txt"), 0);
    EXPECT_EQ(hlp_c::isextensionw(u"a.Fax", u"FAX"), 1);
}

TEST(PathEdit, Separators) {
    char p[16];
    std::strcpy(p, "/dir");
    EXPECT_EQ(hlp_c::addbackslash(p), 1);
    EXPECT_STREQ(p, "/dir/");
    // A separator is already there, so nothing is added, but the call still counts as a success.
    EXPECT_EQ(hlp_c::addbackslash(p), 1);
    EXPECT_STREQ(p, "/dir/");
    std::strcpy(p, "C:\\dir\\");
    hlp_c::addbackslash(p);
    EXPECT_STREQ(p, "C:\\dir\\");
    std::strcpy(p, "");
    // Empty text gains a slash too, and removebackslash then takes even this lone one away.
    hlp_c::addbackslash(p);
    EXPECT_STREQ(p, "/");
    hlp_c::removebackslash(p);
    EXPECT_STREQ(p, "");
    std::strcpy(p, "/a/b/");
    hlp_c::removebackslash(p);
    EXPECT_STREQ(p, "/a/b");
    // The sized form refuses rather than writing past the buffer.
    char small[5] = "abcd";
    // Four characters, the separator and the terminator need 6 bytes, one more than there are.
    EXPECT_EQ(hlp_c::addbackslash(small, 5), 0);
    EXPECT_STREQ(small, "abcd");
    char fits[6] = "abcd";
    EXPECT_EQ(hlp_c::addbackslash(fits, 6), 1);
    EXPECT_STREQ(fits, "abcd/");
    EXPECT_EQ(hlp_c::addbackslash(nullptr), 0);
}

TEST(PathEdit, RemoveFileName) {
    struct Case {
        // The results follow one rule: drop a trailing separator, cut after the last one left, and
        // add a slash if there is none. So /dir/ becomes /dir and then /, while dir becomes dir/.
        const char* in;
        const char* out;
    } cases[] = {
        {"/dir/file.txt", "/dir/"}, {"/dir/", "/"}, {"/", "/"}, {"dir", "dir/"},
        {"C:\\dir\\file.txt", "C:\\dir\\"}, {"C:\\dir\\", "C:\\"}, {"C:", "C:/"}, {"", "/"},
    };
    for (const auto& c : cases) {
        char p[32];
        std::strcpy(p, c.in);
        hlp_c::removefilename(p);
        EXPECT_STREQ(p, c.out) << c.in;
    }
    char tight[4] = "dir";
    // The result dir/ needs 5 bytes with its terminator.
    EXPECT_EQ(hlp_c::removefilename(tight, 4), 0);
    EXPECT_STREQ(tight, "dir");
    std::u16string w = u"/a/b";
    // The added units are zero, so the text stays terminated. The size remains 8 after the call,
    // which is why the check below reads through c_str().
    w.resize(8);
    hlp_c::removefilenamew(w.data());
    EXPECT_EQ(std::u16string(w.c_str()), u"/a/");
}

TEST(PathEdit, ChangeFileNameAndExtension) {
    struct Case {
        const char* path;
        // Null keeps the old file name. The extension may come with or without its dot, and null
        // adds none.
        const char* name;
        const char* ext;
        const char* out;
    } cases[] = {
        {"/dir/old.txt", "new", ".ini", "/dir/new.ini"},
        {"/dir/old.txt", nullptr, "ini", "/dir/old.ini"},
        {"/dir/old.txt", nullptr, ".ini", "/dir/old.ini"},
        {"/dir/old.txt", "new.log", nullptr, "/dir/new.log"},
        {"/dir/old.txt", nullptr, nullptr, "/dir/old.txt"},
        {"/dir/readme", nullptr, ".ini", "/dir/readme.ini"},
        {"/d.x/readme", nullptr, ".ini", "/d.x/readme.ini"},
        {"old.txt", "new", ".ini", "new.ini"},  // a bare file name is replaced whole
        {"C:\\dir\\old.txt", "new", ".ini", "C:\\dir\\new.ini"},
    };
    for (const auto& c : cases) {
        char p[64];
        std::strcpy(p, c.path);
        hlp_c::changefilenameandext(p, sizeof p, c.name, c.ext);
        EXPECT_STREQ(p, c.out) << c.path;
    }
    char cut[10] = "/d/a.txt";
    // Ten bytes hold nine characters: /d/ and the first six of the new name, with no room left for
    // the extension.
    hlp_c::changefilenameandext(cut, sizeof cut, "longname", ".ext");
    EXPECT_STREQ(cut, "/d/longna");
    char keep[10] = "/d/a.txt";
    // With size 0 not even a terminator may be written.
    hlp_c::changefilenameandext(keep, 0, "x", nullptr);
    EXPECT_STREQ(keep, "/d/a.txt");
}

TEST(PathEdit, ChangeExtension) {
    char p[32] = "/dir/a.txt";
    // Only the extension of b.tiff is used; the name before it is ignored.
    EXPECT_EQ(hlp_c::changeextension(p, "b.tiff"), 1);
    EXPECT_STREQ(p, "/dir/a.tiff");
    EXPECT_EQ(hlp_c::changeextension(p, "fax"), 1);
    EXPECT_STREQ(p, "/dir/a.fax");
    char nodot[32] = "/d.x/readme";
    // The dot belongs to the folder. Unlike changefilenameandext, this call does not add an
    // extension where there was none.
    EXPECT_EQ(hlp_c::changeextension(nodot, "txt"), 0);
    EXPECT_STREQ(nodot, "/d.x/readme");
    // Sized: refuses a result that does not fit, accepts one that fits exactly.
    char b[8] = "/a.txt";
    // The limit passed is 7, not the array's 8. /a.tiff needs 8 bytes with its terminator, /a.tif
    // exactly 7.
    EXPECT_EQ(hlp_c::changeextension(b, 7, "tiff"), 0);
    EXPECT_STREQ(b, "/a.txt");
    EXPECT_EQ(hlp_c::changeextension(b, 7, "tif"), 1);
    EXPECT_STREQ(b, "/a.tif");
}
