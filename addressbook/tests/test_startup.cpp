// Start-up decisions of bxbook: the -parenthwnd option, the language, the
// resource module's and the help file's paths.
#include <gtest/gtest.h>

#include "bxbook/startup.h"
#include "sandbox.h"

using bxbook::ParentOption;

// The option may start with a dash or a slash, in either letter case, and its value may stand in
// quotes, but it must be a positive decimal number. 4294967296 is 2 to the 32nd, which a cut to 32
// bits would turn into 0; 2147483647, the largest signed 32-bit value, still passes. In the /home/
// row the slash lies inside a path, so the option is absent rather than invalid.
TEST(Startup, ParentWindowOption) {
    struct Case {
        const char16_t* line;
        ParentOption::Kind kind;
        long id;
    } cases[] = {
        {u" -parenthwnd:1234", ParentOption::Window, 1234},
        {u"/PARENTHWND:1234", ParentOption::Window, 1234},
        {u"x -ParentHwnd:\"77\" y", ParentOption::Window, 77},
        {u"-parenthwnd:0x1A2B", ParentOption::Invalid, 0},
        {u"-parenthwnd:12a", ParentOption::Invalid, 0},
        {u"-parenthwnd:", ParentOption::Invalid, 0},
        {u"-parenthwnd:0", ParentOption::Invalid, 0},
        {u"-parenthwnd:4294967296", ParentOption::Invalid, 0},
        {u"-parenthwnd:2147483647", ParentOption::Window, 2147483647},
        {u"", ParentOption::Absent, 0},
        {u"/home/parenthwnd:5", ParentOption::Absent, 0},
    };
    for (const auto& c : cases) {
        ParentOption o = bxbook::parseParentWindow(c.line);
        EXPECT_EQ(o.kind, c.kind) << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
        // The 0 in the other rows is filler: the id is compared for a window only.
        if (c.kind == ParentOption::Window) {
            EXPECT_EQ(o.id, c.id);
        }
    }
}

TEST(Startup, LanguageResourcesAndHelp) {
    EXPECT_TRUE(bxbook::isRightToLeft("ARABIC"));
    EXPECT_TRUE(bxbook::isRightToLeft("arabic"));
    EXPECT_FALSE(bxbook::isRightToLeft(""));
    EXPECT_FALSE(bxbook::isRightToLeft("english"));
    // The dot in the folder ulv.d must survive; only an extension of the file name itself is
    // dropped.
    EXPECT_EQ(bxbook::resourceModulePath(u"/opt/ulv.d/bxbook"), u"/opt/ulv.d/bxbookres.dll");
    EXPECT_EQ(bxbook::resourceModulePath(u"/opt/ulv/bxbook.exe"), u"/opt/ulv/bxbookres.dll");

    ulvtest::Sandbox box;
    const std::u16string folder(box.dir().begin(), box.dir().end());
    // The files pile up from check to check, so the order also shows the preference: kvnclient.chm
    // wins over kvxclient.chm, and vorezazuz.chm over both.
    EXPECT_EQ(bxbook::helpFile(folder), u"");
    ulvtest::writeFile(box.path("kvxclient.chm"), "x");
    EXPECT_EQ(bxbook::helpFile(folder), folder + u"/kvxclient.chm");
    ulvtest::writeFile(box.path("kvnclient.chm"), "x");
    EXPECT_EQ(bxbook::helpFile(folder), folder + u"/kvnclient.chm");
    ulvtest::writeFile(box.path("vorezazuz.chm"), "x");
    EXPECT_EQ(bxbook::helpFile(folder), folder + u"/vorezazuz.chm");
}
