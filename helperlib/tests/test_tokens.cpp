/*
 * Checks how one piece is picked out of a separated text. gettoken counts from 0 and splits at a
 * given separator; getcsvfield counts from 1, splits at commas and also handles quotes and blanks.
 * The tables fill the output beforehand, so that what is compared must come from the call.
 */
#include "ulvhlps/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ulvhlps::hlp_tokens;

TEST(Tokens, GetToken) {
    // An empty text still has one token, number 0, which is empty. getcsvfield differs: there an
    // empty line has no field 1.
    struct Case {
        const char* text;
        int n;
        int result;
        const char* token;
    } cases[] = {
        {"a;b;c", 0, 1, "a"}, {"a;b;c", 1, 1, "b"}, {"a;b;c", 2, 1, "c"}, {"a;;c", 1, 1, ""},
        {"a;b;c", 3, 0, ""},  {"", 0, 1, ""},        {"abc", 1, 0, ""},
    };
    for (const auto& c : cases) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(hlp_tokens::gettoken(out, sizeof out, c.text, c.n, ';'), c.result) << c.text << " " << c.n;
        EXPECT_STREQ(out, c.token);
        if (!c.result) {  // a missing token zeroes the whole output
            for (char ch : out) EXPECT_EQ(ch, 0);
        }
    }
    // Two characters and the terminator fit; the cut token still gives 1.
    char small[3];
    EXPECT_EQ(hlp_tokens::gettoken(small, sizeof small, "abcdef;x", 0, ';'), 1);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(hlp_tokens::gettoken(small, 0, "a", 0, ';'), 0);
    char16_t w[8];
    EXPECT_EQ(hlp_tokens::gettokenw(w, 8, u"x|\u00E9t\u00E9|z", 1, u'|'), 1);
    EXPECT_EQ(std::u16string(w), u"\u00E9t\u00E9");
}

TEST(Tokens, CsvFields) {
    // The blank before one and the blank behind the closing quote are dropped, and the comma
    // inside the quotes does not split.
    const char* line = " one,\"two, three\" ,four";
    // An empty field between two commas counts, but a comma at the end of the line opens no
    // further field: "a,,c" has an empty field 2, "a," has none.
    struct Case {
        const char* line;
        int n;
        int result;
        const char* field;
    } cases[] = {
        {line, 1, 1, "one"},
        {line, 2, 1, "two, three"},
        {line, 3, 1, "four"},
        {line, 4, 0, ""},
        {"", 1, 0, ""},
        {"a,,c", 2, 1, ""},
        {"a,,c", 3, 1, "c"},
        {"a ,'b,c',d", 1, 1, "a "},  // blanks behind an unquoted field stay
        {"a ,'b,c',d", 2, 1, "b,c"},
        {"a ,'b,c',d", 3, 1, "d"},
        {"a,\"open", 2, 1, "open"},   // a quote that is never closed runs to the end
        {"a,\"open,x", 3, 0, ""},
        {"a,", 2, 0, ""},
        {"a", 0, 0, ""},
    };
    for (const auto& c : cases) {
        // When the field is missing, the old text must give way to an empty one.
        char out[32] = "untouched";
        EXPECT_EQ(hlp_tokens::getcsvfield(c.line, c.n, out, sizeof out), c.result) << c.line << " #" << c.n;
        EXPECT_STREQ(out, c.field) << c.line << " #" << c.n;
    }
    char small[4];
    EXPECT_EQ(hlp_tokens::getcsvfield("abcdef,x", 1, small, sizeof small), 1);
    EXPECT_STREQ(small, "abc");
    char16_t w[16];
    EXPECT_EQ(hlp_tokens::getcsvfieldw(u"1,'\u00E4, b'", 2, w, 16), 1);
    EXPECT_EQ(std::u16string(w), u"\u00E4, b");
    EXPECT_EQ(hlp_tokens::getcsvfield(nullptr, 1, small, sizeof small), 0);
}
