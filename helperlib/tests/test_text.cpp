/*
 * Checks the in-place edits, the inspections and number parsing, the pattern match, and the search
 * and replace without case, for narrow and UTF-16 text. Most edits run through edited, which gives
 * them a writable copy, since a string literal must not be changed. The replace and makeroomleft
 * tests use arrays of a chosen size instead, because there the size decides whether the text is
 * cut or refused.
 */
#include "ulvhlps/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ulvhlps/hlp.h"

using ulvhlps::hlp_c;

namespace {
// Runs an in-place edit on a copy of the text.
template <class F>
std::string edited(const char* in, F f) {
    // The copy is not bounded, so an input may have at most 63 characters. The returned string
    // ends at the first zero that the edit left.
    char buf[64];
    std::strcpy(buf, in);
    f(buf);
    return buf;
}
}  // namespace

TEST(TextEdit, InPlaceTable) {
    struct Case {
        const char* in;
        void (*edit)(char*);
        const char* out;
    } cases[] = {
        {" \t a b \r\n", hlp_c::trim, "a b"},
        {" \t \t ", hlp_c::trim, ""},
        {"  ab ", hlp_c::trimleft, "ab "},
        {"  ab \v\f", hlp_c::trimright, "  ab"},
        {" a\tb\nc ", hlp_c::removewhitespace, "abc"},
        {"+49 (30) 123-45", hlp_c::keepdigits, "493012345"},
        {"a1-B2_c\xC3\xA4", hlp_c::keepletters, "aBc"},
        {"", hlp_c::trim, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(edited(c.in, c.edit), c.out) << c.in;
    // The kept set is "-" and "c": from a-b-c the a and the b go, which leaves both dashes and the
    // c.
    EXPECT_EQ(edited("a-b-c", [](char* t) { hlp_c::keepchars(t, "-c"); }), "--c");
    EXPECT_EQ(edited("a-b-c", [](char* t) { hlp_c::removechars(t, "-"); }), "abc");
    EXPECT_EQ(edited("a-b-c", [](char* t) { hlp_c::removechars(t, nullptr); }), "a-b-c");
    hlp_c::trim(nullptr);
    hlp_c::keepdigitsw(nullptr);
    std::u16string w = u" 0 1x\u00A02 ";
    hlp_c::keepdigitsw(w.data());
    EXPECT_EQ(std::u16string(w.c_str()), u"012");
}

TEST(TextEdit, CutLeftAndMakeRoomLeft) {
    EXPECT_EQ(edited("abcdef", [](char* t) { hlp_c::cutleft(t, 2); }), "cdef");
    EXPECT_EQ(edited("abcdef", [](char* t) { hlp_c::cutleft(t, 0); }), "abcdef");
    EXPECT_EQ(edited("abc", [](char* t) { hlp_c::cutleft(t, 10); }), "");  // beyond the length: empty
    // The text and its terminator move up by two, which needs 3 + 2 + 1 = 6 of the 8 bytes. The
    // gap is zeroed, so buf reads as empty until both places are filled.
    char buf[8] = "abc";
    hlp_c::makeroomleft(buf, 2);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
    EXPECT_STREQ(buf + 2, "abc");
    buf[0] = 'x', buf[1] = 'y';
    EXPECT_STREQ(buf, "xyabc");
    // Room for 2 would need 4 + 2 + 1 = 7 bytes, so the call gives 0 and leaves the text alone;
    // room for 1 needs exactly the 6 there are.
    char tight[6] = "abcd";
    EXPECT_EQ(hlp_c::makeroomleft(tight, 2, 6), 0);
    EXPECT_STREQ(tight, "abcd");
    EXPECT_EQ(hlp_c::makeroomleft(tight, 1, 6), 1);
    EXPECT_STREQ(tight + 1, "abcd");
}

TEST(TextInspect, Table) {
    EXPECT_EQ(hlp_c::isempty(nullptr), 1);
    EXPECT_EQ(hlp_c::isempty(""), 1);
    EXPECT_EQ(hlp_c::isempty(" "), 0);
    EXPECT_EQ(hlp_c::isemptyw(u""), 1);
    EXPECT_EQ(hlp_c::countchar("a;b;c", ';'), 2);
    EXPECT_EQ(hlp_c::countcharw(nullptr, u';'), 0);
    EXPECT_EQ(hlp_c::containsletter("12-34"), 0);
    EXPECT_EQ(hlp_c::containsletter("12x34"), 1);
    // Digits are gathered and everything else is skipped, so "a1b2" gives 12 and "-15" loses its
    // sign. A number that is too large stops at 2147483647.
    struct Num {
        const char* text;
        long value;
    } nums[] = {{"a1b2", 12}, {"", 0}, {"abc", 0}, {"2147483647", 2147483647}, {"99999999999", 2147483647},
                {"-15", 15}};
    for (const auto& n : nums) EXPECT_EQ(hlp_c::stringtolong(n.text), n.value) << n.text;
    EXPECT_EQ(hlp_c::stringtolongw(u"+1 (2)"), 12);
}

TEST(TextInspect, MatchPattern) {
    // A ? stands for exactly one character, and the pattern must cover the whole text: "a?cd"
    // wants a fourth character that "abc" does not have.
    struct Case {
        const char* text;
        const char* pattern;
        int result;
    } cases[] = {{"abc", "a?c", 1}, {"abc", "a?cd", 0}, {"abc", "A?c", 0}, {"abc", "???", 1}, {"", "", 1},
                 {"ab", "abc", 0}};
    for (const auto& c : cases) EXPECT_EQ(hlp_c::matchpattern(c.text, c.pattern), c.result) << c.pattern;
    EXPECT_EQ(hlp_c::matchpattern(nullptr, "a"), 0);
}

TEST(TextSearch, FindAndReplaceWithoutCase) {
    const char* text = "Hello World";
    EXPECT_EQ(hlp_c::findnocase(text, "WORLD"), text + 6);
    EXPECT_EQ(hlp_c::findnocase(text, "worlds"), nullptr);
    EXPECT_EQ(hlp_c::findnocase(text, nullptr), nullptr);
    // The match starts at index 2, where a capital U+00DC meets the small U+00FC, so ignoring case
    // is not limited to ASCII.
    const char16_t* w = u"Gr\u00DC\u00DFe";
    EXPECT_EQ(hlp_c::findnocasew(w, u"\u00FC\u00DF"), w + 2);

    char buf[16] = "Dear NAME!";
    EXPECT_EQ(hlp_c::replacenocase(buf, sizeof buf, "name", "Bob"), 1);
    EXPECT_STREQ(buf, "Dear Bob!");
    EXPECT_EQ(hlp_c::replacenocase(buf, sizeof buf, "nobody", "x"), 0);
    EXPECT_STREQ(buf, "Dear Bob!");
    // The full result would be 2 + 10 + 2 = 14 characters, but 11 fit before the terminator: "a "
    // and nine digits. A cut result still counts as replaced.
    char small[12] = "a X b";
    EXPECT_EQ(hlp_c::replacenocase(small, sizeof small, "x", "0123456789"), 1);
    EXPECT_STREQ(small, "a 012345678");  // cut to the buffer
    std::u16string ws = u"to %NAME% now";
    ws.resize(32);
    EXPECT_EQ(hlp_c::replacenocasew(ws.data(), 32, u"%name%", u"\u00C5sa"), 1);
    EXPECT_EQ(std::u16string(ws.c_str()), u"to \u00C5sa now");
}

TEST(TextCut, NarrowResultsNeverSplitAUtf8Character) {
    // U+00E4 takes two bytes: with room for two characters behind "a" only
    // one byte is left, so the character goes whole.
    char buf[3] = "Xb";
    EXPECT_EQ(hlp_c::replacenocase(buf, sizeof buf, "x", "a\xC3\xA4"), 1);
    EXPECT_STREQ(buf, "a");
    // The pair needs two units, but only one is free behind "a" and before the terminator. The "b"
    // that followed the match does not move into that free unit.
    char16_t wbuf[3] = u"Xb";
    EXPECT_EQ(hlp_c::replacenocasew(wbuf, 3, u"x", u"a\U0001F600"), 1);  // a surrogate pair stays whole
    EXPECT_EQ(std::u16string(wbuf), u"a");
}
