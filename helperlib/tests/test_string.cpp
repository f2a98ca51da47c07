/*
 * Exercises the narrow and wide string classes through their public calls, checking text, length
 * and capacity after each kind of operation. Capacity moves in steps of 128 units, and many
 * expectations follow from that rule, with getmaxlength one below the step. A released string has
 * no buffer at all, which differs from an empty one, so several tests cover both states. Narrow
 * text is UTF-8 and wide text is UTF-16, so assignments between the two change the number of
 * units.
 */
#include "ulvhlps/string.h"

#include <gtest/gtest.h>

#include <string>

using ulvhlps::string_c;
using ulvhlps::stringw_c;

namespace {
// A released string returns null from getstring, and std::string must not be built from null, so
// the helper substitutes a visible marker.
std::string str(const string_c& s) { return s.getstring() ? s.getstring() : "<null>"; }
std::u16string str(const stringw_c& s) { return s.getstring() ? s.getstring() : u"<null>"; }
}  // namespace

// The step is (n / 128 + 1) * 128: 127 gives 128, while 128 already gives 256. A negative request
// such as -5 counts as the smallest step.
TEST(StringCapacity, StepsAreTheNextMultipleOf128StrictlyAbove) {
    struct Case {
        int request;
        int capacity;
    } cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 256}, {255, 256}, {256, 384}, {-5, 128}};
    for (const auto& c : cases) {
        string_c s(c.request);
        EXPECT_EQ(s.getmaxlength() + 1, c.capacity) << c.request;
        stringw_c w(c.request);
        EXPECT_EQ(w.getmaxlength() + 1, c.capacity) << c.request;
    }
    string_c d;
    EXPECT_EQ(d.getmaxlength(), 127);
    EXPECT_EQ(d.length(), 0);
    EXPECT_EQ(d.isempty(), 1);
}

TEST(StringCapacity, AssignReplacesTheBufferOnlyWhenTheTextDoesNotFit) {
    string_c s;
    char* before = s.getstring();
    std::string t127(127, 'x');
    // 127 characters plus the terminator fill the 128 units exactly, so the pointer must not
    // change.
    s = t127.c_str();
    EXPECT_EQ(s.getstring(), before);
    EXPECT_EQ(s.getmaxlength(), 127);
    std::string t128(128, 'y');
    // 128 characters need 129 units with the terminator, so the next step, 256, is taken.
    s = t128.c_str();
    EXPECT_EQ(s.getmaxlength(), 255);
    EXPECT_EQ(str(s), t128);
    // A shrinking text keeps the larger buffer.
    s = "ab";
    EXPECT_EQ(s.getmaxlength(), 255);
    EXPECT_EQ(str(s), "ab");
}

TEST(StringCapacity, AppendGrowsAndKeepsTheText) {
    stringw_c w;
    std::u16string expected;
    for (int i = 0; i < 300; ++i) {
        w += u"ab";
        expected += u"ab";
    }
    EXPECT_EQ(str(w), expected);
    EXPECT_GE(w.getmaxlength(), 600);
    // Appending a piece of itself across a reallocation.
    string_c s(std::string(127, 'q').c_str());
    // The source lies inside the string's own buffer. The 27 characters from index 100 no longer
    // fit beside the 127 present, so the old buffer must stay readable until they are copied.
    s.append(s.getstring() + 100);
    EXPECT_EQ(str(s), std::string(127 + 27, 'q'));
}

TEST(StringBuffer, ReserveAlwaysReplacesAndCutsTheText) {
    string_c s(std::string(200, 'z').c_str());
    ASSERT_EQ(s.getmaxlength(), 255);
    // The request rounds to 128 units and replaces the larger 256-unit buffer; reserve can shrink
    // as well as grow.
    EXPECT_EQ(s.reserve(10), 1);
    EXPECT_EQ(s.getmaxlength(), 127);
    EXPECT_EQ(str(s), std::string(128, 'z'));
    EXPECT_EQ(s.allocate(10), 0);  // a buffer exists
    // Without a buffer the queries still answer: length 0, isempty 1, findchar -1.
    s.release();
    EXPECT_EQ(s.getstring(), nullptr);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.isempty(), 1);
    EXPECT_EQ(s.findchar('a'), -1);
    EXPECT_EQ(s.allocate(10), 1);
    EXPECT_EQ(s.getmaxlength(), 127);
    s = "abc";
    EXPECT_EQ(s.fitbuffer(-1), 1);
    EXPECT_EQ(str(s), "abc");
    // Unlike release, empty drops the text but keeps the buffer.
    s.empty();
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getmaxlength(), 127);
}

TEST(StringBuffer, TruncateReleasesMemory) {
    string_c s(1000);
    s = "abcdef";
    // The result is the remaining length. A limit of 10 exceeds the 6 characters, so neither the
    // text nor the 1024-unit buffer changes.
    EXPECT_EQ(s.truncate(10), 6);
    EXPECT_EQ(s.getmaxlength(), 1023);
    EXPECT_EQ(s.truncate(2), 2);
    EXPECT_EQ(str(s), "ab");
    EXPECT_EQ(s.getmaxlength(), 127);
}

TEST(StringChars, SetAtAndGetAtStayInsideTheCapacity) {
    string_c s;
    // Indexes are checked against the 128-unit capacity, not the text length, so 127 is accepted
    // in an empty string.
    EXPECT_EQ(s.setat(0, 'a'), 'a');
    EXPECT_EQ(s.setat(127, 'b'), 'b');
    EXPECT_EQ(s.setat(128, 'c'), 0);
    EXPECT_EQ(s.setat(-1, 'c'), 0);
    EXPECT_EQ(s.getat(127), 'b');
    EXPECT_EQ(s.getat(128), 0);
    EXPECT_EQ(s.getat(-1), 0);
    s.release();
    EXPECT_EQ(s.setat(0, 'a'), 0);
    EXPECT_EQ(s.getat(0), 0);
}

TEST(StringSubstrings, LeftRightMid) {
    string_c abc("abc"), abcdef("abcdef");
    // left and right give an empty string when asked for more than the length, whereas mid cuts
    // the count to what is left.
    EXPECT_EQ(str(abc.left(10)), "");
    EXPECT_EQ(str(abc.right(10)), "");
    EXPECT_EQ(str(abc.left(3)), "abc");
    EXPECT_EQ(str(abc.left(2)), "ab");
    EXPECT_EQ(str(abc.right(2)), "bc");
    EXPECT_EQ(str(abc.left(-1)), "");
    EXPECT_EQ(str(abcdef.mid(1, 10)), "bcdef");
    EXPECT_EQ(str(abcdef.mid(1, 2)), "bc");
    EXPECT_EQ(str(abcdef.mid(6)), "");
    EXPECT_EQ(str(abcdef.mid(2)), "cdef");
    // A negative start becomes 0 and the count stays 2, giving "ab".
    EXPECT_EQ(str(abcdef.mid(-3, 2)), "ab");
    stringw_c w(u"hello");
    EXPECT_EQ(str(w.mid(1, 3)), u"ell");
}

TEST(StringSearch, FindsByIndex) {
    string_c s("hello");
    EXPECT_EQ(s.find("lo"), 3);
    EXPECT_EQ(s.find("xy"), -1);
    EXPECT_EQ(s.find(nullptr), -1);
    EXPECT_EQ(s.reversefind('l'), 3);
    EXPECT_EQ(s.findchar('l'), 2);
    EXPECT_EQ(s.findchar('z'), -1);
}

TEST(StringCompare, OrderAndMissingBuffers) {
    string_c abc("abc"), abd("abd"), abc2("abc"), none, none2;
    none.release();
    none2.release();
    EXPECT_EQ(abc.compare(abd), -1);
    EXPECT_EQ(abd.compare(abc), 1);
    EXPECT_EQ(abc.compare(abc2), 0);
    EXPECT_TRUE(abc == abc2);
    EXPECT_TRUE(abc < abd);
    EXPECT_EQ(none.compare(abc), 1);
    // A missing buffer equals nothing, not even another missing one, so == cannot test for that
    // state.
    EXPECT_FALSE(none == none2);
    // Bytes compare as unsigned values.
    string_c high("\xC3\xA4"), low("z");
    // 0xC3 is 195 and 'z' is 122; read as signed, the first byte would be -61 and the order would
    // flip.
    EXPECT_EQ(high.compare(low), 1);
    EXPECT_EQ(string_c("ABC").comparenocase("abc"), 0);
    EXPECT_LT(string_c("ABC").comparenocase("abd"), 0);
    EXPECT_EQ(none.comparenocase("abc"), 1);
    EXPECT_EQ(stringw_c(u"\u00C4bc").comparenocase(u"\u00E4BC"), 0);
}

TEST(StringEdit, AddTrailingAndMakeLower) {
    string_c d("/dir/");
    // The character is added only if the text does not already end in it; an empty text receives
    // it too.
    d.addtrailing('/');
    EXPECT_EQ(str(d), "/dir/");
    string_c e("/dir");
    e.addtrailing('/');
    EXPECT_EQ(str(e), "/dir/");
    string_c empty;
    empty.addtrailing('/');
    EXPECT_EQ(str(empty), "/");
    string_c m("AbC\xC3\x84");
    m.makelower();
    EXPECT_EQ(str(m), "abc\xC3\x84");  // narrow lower-casing never touches multi-byte characters
    stringw_c w(u"AbC\u00C4");
    w.makelower();
    EXPECT_EQ(str(w), u"abc\u00E4");
}

TEST(StringWidths, ConversionsPlaceTheWholeText) {
    // 200 three-byte characters: 200 units wide, 600 bytes narrow.
    std::u16string wide(200, u'\u20AC');
    string_c s;
    // Capacity must follow the converted size: 600 bytes need 640 units, while the 200 source
    // units would suggest only 256.
    s = wide.c_str();
    EXPECT_EQ(s.length(), 600);
    stringw_c back(s.getstring());
    EXPECT_EQ(str(back), wide);
    string_c a("x");
    a += u"\u00E9y";
    EXPECT_EQ(str(a), "x\xC3\xA9y");
    stringw_c b(u"x");
    b += "\xC3\xA9y";
    EXPECT_EQ(str(b), u"x\u00E9y");
    string_c c;
    c = 'q';
    EXPECT_EQ(str(c), "q");
}

TEST(StringCopy, CopiesOwnTheirBuffers) {
    string_c a("one");
    string_c b(a);
    EXPECT_NE(a.getstring(), b.getstring());
    b = "two";
    EXPECT_EQ(str(a), "one");
    // Self-assignment must not free the buffer before its text has been read.
    a = a;
    EXPECT_EQ(str(a), "one");
    a = b;
    EXPECT_EQ(str(a), "two");
}
