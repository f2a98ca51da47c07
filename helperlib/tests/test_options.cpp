/*
 * Runs hlp_options over raw command-line strings and checks what it finds: text values, numbers
 * and bare switches. Tables of cases go through the narrow calls, and single checks after them
 * cover wide text, null arguments and short buffers. A lookup returns 1 or 0 and hands the value
 * back through a buffer or number of the caller, so most checks look at both. One test changes the
 * ANSI code page, a setting that outlives the call, and must put it back for the tests after it.
 */
#include "ulvhlps/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "w32/text.h"

using ulvhlps::hlp_options;

TEST(CommandLineOption, Values) {
    struct Case {
        const char* cmdline;
        const char* name;
        int nocase;
        // Null means the usual ':' separator. An empty string lets the value follow the name
        // directly, so -nsms with the name n gives sms.
        const char* sep;
        int result;
        const char* value;
    } cases[] = {
        {"-parenthwnd:1234 x", "parenthwnd", 0, nullptr, 1, "1234"},
        {"/PARENTHWND:12", "parenthwnd", 1, nullptr, 1, "12"},
        {"/PARENTHWND:12", "parenthwnd", 0, nullptr, 0, "untouched"},
        {"-file:\"/tmp/my file.tif\" -x", "file", 0, nullptr, 1, "/tmp/my file.tif"},
        {"-file:'a b' -x", "file", 0, nullptr, 1, "a b"},
        {"-file:\"unclosed value", "file", 0, nullptr, 1, "unclosed value"},
        {"-mode=fax -y", "mode", 0, "=", 1, "fax"},
        {"-nsms", "n", 0, "", 1, "sms"},
        {"-a:1 /a:2", "a", 0, nullptr, 1, "1"},
        {"/a:2 -a:1", "a", 0, nullptr, 1, "1"},  // the '-' form first
        {"-x:", "x", 0, nullptr, 1, ""},
        {"", "x", 0, nullptr, 0, "untouched"},
        // Only at the start of a token: inside paths and names nothing counts.
        {"/home/user/x-id:5", "id", 0, nullptr, 0, "untouched"},
        {"/home/r:1", "r", 0, nullptr, 0, "untouched"},
        {"prog\t-id:7", "id", 0, nullptr, 1, "7"},
        // A token may open with a quotation mark: the value runs up to it.
        {"prog \"-subkey:SOFTWARE\\Ulv FAX & VOICE\" -x:1", "subkey", 0, nullptr, 1, "SOFTWARE\\Ulv FAX & VOICE"},
        {"\"-subkey:a b\"", "subkey", 0, nullptr, 1, "a b"},
        {"'/file:c d' -y", "file", 0, nullptr, 1, "c d"},
        {"\"-file:'q r' s\"", "file", 0, nullptr, 1, "q r"},  // a quoted value keeps its own quotes
        {"\"-x:unclosed value", "x", 0, nullptr, 1, "unclosed value"},
        {"\"-x:\"", "x", 0, nullptr, 1, ""},
        {"\"/path/-id:3\"", "id", 0, nullptr, 0, "untouched"},  // still not inside a path
        {"a\"-id:3\"", "id", 0, nullptr, 0, "untouched"},       // the quote must open a token
    };
    for (const auto& c : cases) {
        // Filled anew for each case: when nothing is found the text must still be there, which
        // shows that a failed lookup writes nothing.
        char out[64] = "untouched";
        // This form is not told the buffer size. The longest value in the table has 24 characters,
        // so 64 bytes are enough.
        EXPECT_EQ(hlp_options::getcommandlineoption(c.cmdline, c.name, out, c.nocase, c.sep), c.result)
            << c.cmdline;
        EXPECT_STREQ(out, c.value) << c.cmdline;
    }
    // A null buffer only asks whether the option is present. A null command line or name counts as
    // not found.
    EXPECT_EQ(hlp_options::getcommandlineoption("-a:1", "a", nullptr, 0, nullptr), 1);
    EXPECT_EQ(hlp_options::getcommandlineoption(nullptr, "a", nullptr, 0, nullptr), 0);
    EXPECT_EQ(hlp_options::getcommandlineoption("-a:1", nullptr, nullptr, 0, nullptr), 0);
}

TEST(CommandLineOption, ValuesAreBounded) {
    std::string longvalue(1000, 'v');
    std::string cmd = "-v:" + longvalue;
    // Room for seven characters and the terminator: the 1000 are cut to seven, and the call still
    // returns 1.
    char small[8];
    EXPECT_EQ(hlp_options::getcommandlineoption(cmd.c_str(), "v", small, sizeof small, 0, nullptr), 1);
    EXPECT_STREQ(small, "vvvvvvv");
    // The form without a size keeps within the documented limit.
    char big[2000];
    // The filling shows where writing stopped. The terminator lands at index kValueLimit - 1, so
    // the byte after it must still be X.
    std::memset(big, 'X', sizeof big);
    EXPECT_EQ(hlp_options::getcommandlineoption(cmd.c_str(), "v", big, 0, nullptr), 1);
    EXPECT_EQ(std::strlen(big), static_cast<std::size_t>(hlp_options::kValueLimit - 1));
    EXPECT_EQ(big[hlp_options::kValueLimit], 'X');
    char16_t w[4];
    // The size counts UTF-16 units, not bytes: 4 gives three characters and the terminator.
    EXPECT_EQ(hlp_options::getcommandlineoptionw(u"-n:\u00E9\u00E9\u00E9\u00E9", u"n", w, 4, 0, nullptr), 1);
    EXPECT_EQ(std::u16string(w), u"\u00E9\u00E9\u00E9");
    // A double-byte ANSI code page: the cut keeps whole characters.
    w32::text::detail::setAnsiCodePage(932);
    char four[4];
    // Four bytes leave three for text. A cut there would split the second two-byte character, so
    // only the first one is kept.
    EXPECT_EQ(hlp_options::getcommandlineoption("-n:\x82\xA0\x82\xA0", "n", four, sizeof four, 0, nullptr), 1);
    EXPECT_STREQ(four, "\x82\xA0");
    // The code page would otherwise stay at 932 for the tests that follow.
    w32::text::detail::setAnsiCodePage(0);
}

TEST(CommandLineOption, Numbers) {
    w32::LONG n = -1;
    EXPECT_EQ(hlp_options::getcommandlineoptionnumber("-parenthwnd:1234 x", "parenthwnd", &n, 0, nullptr), 1);
    EXPECT_EQ(n, 1234);
    // The quotation marks come off and the space and dash are passed over, which leaves the digits
    // 1, 2 and 3.
    EXPECT_EQ(hlp_options::getcommandlineoptionnumberw(u"-id:\"1 2-3\"", u"id", &n, 0, nullptr), 1);
    EXPECT_EQ(n, 123);
    // The option is there, so the result is 1 although its value has no digits; the number becomes
    // 0.
    EXPECT_EQ(hlp_options::getcommandlineoptionnumber("-id:abc", "id", &n, 0, nullptr), 1);
    EXPECT_EQ(n, 0);
    // A value no case produces, to show that a missing option leaves the number alone.
    n = 77;
    EXPECT_EQ(hlp_options::getcommandlineoptionnumber("-other:5", "id", &n, 0, nullptr), 0);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(hlp_options::getcommandlineoptionnumber("-id:5", "id", nullptr, 0, nullptr), 1);
}

TEST(CommandLineSwitch, WholeTokensOnly) {
    struct Case {
        const char* cmdline;
        // The name has to fill its token: in the matching cases it ends at white space, a
        // quotation mark or the end of the string. In -reset it goes on, so r is not found.
        const char* name;
        int nocase;
        int result;
    } cases[] = {
        {"-r", "r", 0, 1},
        {"/r", "r", 0, 1},
        {"x -r y", "r", 0, 1},
        {"-R", "r", 1, 1},
        {"-R", "r", 0, 0},
        {"-reset", "r", 0, 0},          // another switch, not r
        {"/run/x", "r", 0, 0},          // a path
        {"/home/r", "r", 0, 0},         // a path that ends in r
        {"/tmp/report-sms.txt", "sms", 1, 0},  // a file name holding -sms
        {"-sms", "sms", 1, 1},
        {"-SMS", "sms", 1, 1},
        {"a\t/uninstall\n", "uninstall", 0, 1},
        {"prog \"-r\" x", "r", 0, 1},    // a quoted token
        {"\"-r x\"", "r", 0, 1},
        {"\"-reset\"", "r", 0, 0},
        {"x\"-r\"", "r", 0, 0},
        {"", "r", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hlp_options::hascommandlineswitch(c.cmdline, c.name, c.nocase), c.result) << c.cmdline;
    // The r that ends the path does not count, the separate -r after it does.
    EXPECT_EQ(hlp_options::hascommandlineswitchw(u"/tmp/r -r", u"r", 0), 1);
    EXPECT_EQ(hlp_options::hascommandlineswitchw(u"/run/user/1000/x.tif", u"r", 1), 0);
    EXPECT_EQ(hlp_options::hascommandlineswitch(nullptr, "r", 0), 0);
}
