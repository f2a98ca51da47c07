/*
 * Checks printf-style formatting into both string classes, where %S takes text of the other width.
 * format replaces the text and appendformat adds to it; both cut a result that exceeds the room
 * they provide.
 */
#include <gtest/gtest.h>

#include <string>

#include "ulvhlps/string.h"

using ulvhlps::string_c;
using ulvhlps::stringw_c;

TEST(StringFormat, FormatRaisesTheCapacityThenReplacesTheText) {
    string_c s("old text");
    s.format("%s-%d-%S", "a", 42, u"\u00E9");
    EXPECT_STREQ(s.getstring(), "a-42-\xC3\xA9");
    EXPECT_EQ(s.getmaxlength(), 639);
    string_c big(1000);
    big.format("%05u", 7u);
    EXPECT_STREQ(big.getstring(), "00007");
    EXPECT_EQ(big.getmaxlength(), 1023);  // large enough already: kept
}

TEST(StringFormat, ResultsLongerThanTheCapacityAreCut) {
    stringw_c w;
    std::u16string longtext(700, u'x');
    // The result would be 701 characters; the 640-unit buffer keeps 639 and the terminator, so the
    // exclamation mark is lost.
    w.format(u"%s!", longtext.c_str());
    EXPECT_EQ(w.length(), 639);
    EXPECT_EQ(std::u16string(w.getstring()), std::u16string(639, u'x'));
    string_c s;
    std::string euros;
    for (int i = 0; i < 300; ++i) euros += "\xE2\x82\xAC";
    s.format("%s", euros.c_str());
    // The input is 900 bytes, of which 639 fit, and 639 / 3 is 213 characters.
    EXPECT_EQ(s.length(), 213 * 3);  // whole characters only
}

TEST(StringFormat, AppendFormat) {
    string_c s("n=");
    // The return value counts the added characters only: 5 here, although the text is now 7 long.
    EXPECT_EQ(s.appendformat("%d", 12345), 5);
    EXPECT_STREQ(s.getstring(), "n=12345");
    EXPECT_GE(s.getmaxlength() - s.length(), 512);
    stringw_c w(u"x");
    EXPECT_EQ(w.appendformat(u"%S|%c", "ab", u'z'), 4);
    EXPECT_EQ(std::u16string(w.getstring()), u"xab|z");
    // A result beyond the free room is cut and reported with -1.
    stringw_c full;
    std::u16string longtext(2000, u'y');
    int n = full.appendformat(u"%s", longtext.c_str());
    EXPECT_EQ(n, -1);
    EXPECT_EQ(full.length(), full.getmaxlength());
    string_c none;
    none.release();
    // With no buffer to append to, the call returns 0 rather than the -1 of a cut result.
    EXPECT_EQ(none.appendformat("%d", 1), 0);
}
