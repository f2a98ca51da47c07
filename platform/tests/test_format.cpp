// The format engine: every conversion and size prefix, widths and
// precision, string widths in both directions, and the cut results of the
// counted and the user32 forms.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "sandbox.h"
#include "w32/format.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Every test gets its own Sandbox. The ANSI code page is the one setting that would outlive a
// test, so TearDown sets it back to 0. The cases that expect UTF-8 bytes from the narrow forms
// would otherwise depend on whether a 1252 or 932 test ran before them.
class Format : public ::testing::Test {
protected:
    void TearDown() override { text::detail::setAnsiCodePage(0); }
    ulvtest::Sandbox sandbox;
};

// Both texts are built while the table is, so all format calls of a table have run before
// expectAll compares the first pair.
struct Case {
    std::string got;
    std::string want;
};

void expectAll(const std::vector<Case>& cases) {
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch. The printed case
    // number is the position in the braces, counted from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// Gives the va_list form a plain argument list to be called with. The result is kept in r because
// va_end must still run after the call.
int callVsnprintf(char* buf, std::size_t count, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = _vsnprintf(buf, count, format, ap);
    va_end(ap);
    return r;
}

// No count is passed: the callee cuts at 1024 units, terminator included, so buf has to hold that
// many for long input.
int callWvsprintf(WCHAR* buf, const WCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = wvsprintfW(buf, format, ap);
    va_end(ap);
    return r;
}

}  // namespace

TEST_F(Format, Integers) {
    DWORD dw = 0xFFFFFFFFu;
    // The magnitude of INT64_MIN, 9223372036854775808, does not fit in a signed 64-bit integer, so
    // this value catches an engine that simply negates a negative number.
    LONGLONG big = INT64_MIN;
    expectAll({
        {fmt::format("%d|%i", -5, 42), "-5|42"},
        {fmt::format("%u", 4294967295u), "4294967295"},
        {fmt::format("%o %x %X", 8, 255, 255), "10 ff FF"},
        {fmt::format("%#x %#X %#o", 255, 255, 8), "0xff 0XFF 010"},
        {fmt::format("%+d % d %+d", 5, 5, -5), "+5  5 -5"},
        {fmt::format("%05d|%-5d|%5d", 42, 42, 42), "00042|42   |   42"},
        {fmt::format("%.3d|%8.3d", 7, -7), "007|    -007"},
        {fmt::format("%*d|%-*d|", 4, 7, 3, 7), "   7|7  |"},
        {fmt::format("%*d|", -4, 7), "7   |"},  // a negative '*' width left-justifies
        {fmt::format("%hd %hu", 65535, 65537), "-1 1"},
        {fmt::format("%hhd %hhu", 255, 257), "-1 1"},
        {fmt::format("%lu %ld", dw, -1), "4294967295 -1"},  // l is 32-bit
        {fmt::format("%08lX", 0xBEEFul), "0000BEEF"},
        {fmt::format("%08lx", DWORD(0xDEADBEEF)), "deadbeef"},
        {fmt::format("%4lu|", DWORD(7)), "   7|"},
        {fmt::format("%I64d %I64u", big, UINT64_MAX), "-9223372036854775808 18446744073709551615"},
        {fmt::format("%I64X %llx", 0x123456789ABCDEF0ull, 0xFFull), "123456789ABCDEF0 ff"},
        {fmt::format("%I32d %I32x", -1, 0xABCDu), "-1 abcd"},
        {fmt::format("%Id %Iu", INT_PTR(-1), UINT_PTR(1) << 40), "-1 1099511627776"},
        {fmt::format("%zu", std::size_t(1) << 33), "8589934592"},
        // Arguments after a 64-bit one are still read in their place.
        {fmt::format("%I64d %d %s %lu", LONGLONG(1) << 40, 2, "three", DWORD(4)), "1099511627776 2 three 4"},
    });
}

TEST_F(Format, FloatingPointPointerAndOthers) {
    // A marker value: "%n" must take its pointer from the argument list, so that the "%d" behind
    // it reads 5, and yet leave this variable alone.
    int written = 123;
    // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 2.2.
    // "%08.3f" of -3.5 puts its two zeros between the sign and the digits. A pointer is 16
    // upper-case digits without a prefix, so width 20 adds four blanks. The lone % at the end of a
    // format stays as it is.
    expectAll({
        {fmt::format("%f %.2f %.01f", 1.5, 3.14159, 1.26), "1.500000 3.14 1.3"},
        {fmt::format("%e %E", 12345.678, 0.5), "1.234568e+04 5.000000E-01"},
        {fmt::format("%g %G", 0.0001, 1e20), "0.0001 1E+20"},
        {fmt::format("%08.3f|%-8.2f|", -3.5, 2.0), "-003.500|2.00    |"},
        {fmt::format("%.*f", 1, 2.25), "2.2"},
        {fmt::format("%Lf", 1.25L), "1.250000"},
        {fmt::format("%p", reinterpret_cast<void*>(0x1234abcd)), "000000001234ABCD"},
        {fmt::format("[%20p]", nullptr), "[    0000000000000000]"},
        {fmt::format("a%nb%d", &written, 5), "ab5"},
        {fmt::format("100%% done"), "100% done"},
        {fmt::format("%y and 50%"), "%y and 50%"},  // not conversions: kept as text
    });
    EXPECT_EQ(written, 123);  // %n writes nothing
}

TEST_F(Format, NarrowStringsAndCharacters) {
    // Typed variables, because the argument goes through "..." and must arrive there as a pointer
    // of the kind the conversion reads.
    const char* nullNarrow = nullptr;
    const char counted[3] = {'a', 'b', 'c'};  // no terminator: the precision bounds the read
    const WCHAR* nullWide = nullptr;
    // In the narrow form precision and width count bytes of the result, also for wide arguments:
    // "a" plus the four-byte emoji passes "%.2S", so only "a" stays. The cut comes before the
    // padding, hence "xy" and four blanks for "%-6.2s". The replacement "(null)" is cut like any
    // other string. The expected literals are split before "e" because a hex escape would take
    // that letter as a further digit.
    expectAll({
        {fmt::format("%s|%-5s|%5s|", "abc", "ab", "ab"), "abc|ab   |   ab|"},
        {fmt::format("%.3s|%-6.2s|", "abcdef", "xyz"), "abc|xy    |"},
        {fmt::format("%.3s|", "\xC3\xA9\xE2\x82\xAC"), "\xC3\xA9|"},  // "é€": the euro sign does not fit whole
        {fmt::format("%*s|", 4, "x"), "   x|"},
        {fmt::format("%.3s|%.2s|", counted, "a\xC3\xA9"), "abc|a|"},
        {fmt::format("%S", u"Gr\u00FC\u00DFe \u20AC"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {fmt::format("%ls %ws %hs", u"\u0416", u"w", "n"), "\xD0\x96 w n"},
        {fmt::format("%.2S|", u"a\U0001F600"), "a|"},  // the pair is not split
        {fmt::format("%s %S", nullNarrow, nullWide), "(null) (null)"},
        {fmt::format("%.3s", nullNarrow), "(nu"},
        {fmt::format("%c%c|%3c|%-3c|", 'a', 'b', 'x', 'y'), "ab|  x|y  |"},
        {fmt::format("%C %lc %hc", u'\u00E9', u'\u20AC', 'z'), "\xC3\xA9 \xE2\x82\xAC z"},
    });
}

TEST_F(Format, WideStringsAndCharacters) {
    const char* nullNarrow = nullptr;
    // In the wide form the roles turn round: "%s" takes a wide string and "%S" a narrow one, while
    // the prefixes h, l and w name the width outright in both forms.
    EXPECT_EQ(fmt::format(u"%s|%-5s|%.3s", u"wide", u"ab", u"abcdef"), u"wide|ab   |abc");
    EXPECT_EQ(fmt::format(u"%S", "Gr\xC3\xBC\xC3\x9F" "e"), u"Gr\u00FC\u00DFe");
    EXPECT_EQ(fmt::format(u"%hs %ls %ws", "n", u"\u0416", u"w"), u"n \u0416 w");
    // Precision counts UTF-16 units here. The emoji takes units 3 and 4, so a limit of 3 would
    // leave half a pair, and the text ends after "ab".
    EXPECT_EQ(fmt::format(u"%.3s|", u"ab\U0001F600"), u"ab|");
    EXPECT_EQ(fmt::format(u"%S", nullNarrow), u"(null)");
    EXPECT_EQ(fmt::format(u"%c%C%hc%lc", u'\u0416', 'A', 'b', u'c'), u"\u0416Abc");
    EXPECT_EQ(fmt::format(u"%d %08lX %I64d %5.1f %p", -3, DWORD(0xBEEF), LONGLONG(1) << 35, 2.5,
                          reinterpret_cast<void*>(0xFF)),
              u"-3 0000BEEF 34359738368   2.5 00000000000000FF");
    EXPECT_EQ(fmt::format(u"%y 100%%"), u"%y 100%");
}

TEST_F(Format, OtherWidthFollowsTheAnsiCodePage) {
    text::detail::setAnsiCodePage(1252);
    // Each character becomes one byte of the code page; U+0416 has no place in 1252 and turns into
    // a question mark.
    EXPECT_EQ(fmt::format("%S|%C", u"\u20AC\u00E9\u0416", u'\u00FC'), "\x80\xE9?|\xFC");
    EXPECT_EQ(fmt::format(u"%S|%C", "\x80\xE9", '\xFC'), u"\u20AC\u00E9|\u00FC");
    EXPECT_EQ(fmt::format("%.2s", "\xE9\xE9\xE9"), "\xE9\xE9");  // cut bytewise in 1252
}

// The narrow forms cut at the last whole character of the ANSI code page,
// also where it is a double-byte one.
TEST_F(Format, NarrowFormsKeepDoubleByteCharactersWhole) {
    text::detail::setAnsiCodePage(932);
    const std::string hiragana = "\x82\xA0";  // one character, two bytes
    // Three bytes hold "a" and one whole character; two bytes would end in the middle of it, so
    // only "a" is left; one byte holds nothing of it.
    EXPECT_EQ(fmt::format("%.3s|%.2s|%.1s", ("a" + hiragana + hiragana).c_str(), ("a" + hiragana).c_str(),
                          hiragana.c_str()),
              "a" + hiragana + "|a|");
    char buf[8];
    std::fill(std::begin(buf), std::end(buf), 'Z');
    // The text is 4 bytes and the count 3. The third byte would be half a character, so a zero
    // takes its place, and the fourth stays as it was.
    EXPECT_EQ(_snprintf(buf, 3, "%s", ("ab" + hiragana).c_str()), -1);
    EXPECT_EQ(std::string(buf, 4), std::string("ab\0Z", 4));
    std::fill(std::begin(buf), std::end(buf), 'Z');
    EXPECT_EQ(_snprintf(buf, 4, "x%S", u"\u3042\u3044"), -1);  // the wide argument becomes 932 bytes
    EXPECT_EQ(std::string(buf, 5), "x" + hiragana + std::string("\0Z", 2));
    std::string longText;
    // 1,200 bytes in all. Of the 1,024 the user32 form may write, one goes to the terminator, and
    // 511 whole characters fill 1,022 of the remaining 1,023.
    for (int i = 0; i < 600; ++i) longText += hiragana;
    std::vector<char> user(2048, 'Z');
    EXPECT_EQ(wsprintfA(user.data(), "%s", longText.c_str()), 1022);  // 1,023 bytes would split one
    EXPECT_EQ(user[1022], '\0');
}

TEST_F(Format, CountedFormsCut) {
    char buf[16];
    // Filling with 'Z' before a call shows where writing stopped: a byte past the count must still
    // be 'Z', and a missing terminator is told from a written one.
    auto reset = [&] { std::fill(std::begin(buf), std::end(buf), 'Z'); };

    reset();
    EXPECT_EQ(_snprintf(buf, 5, "%s", "abcdefgh"), -1);  // too long: count written, no terminator
    EXPECT_EQ(std::string(buf, 6), "abcdeZ");
    reset();
    EXPECT_EQ(_snprintf(buf, 5, "%s", "abcde"), 5);  // exact fit: no terminator
    EXPECT_EQ(std::string(buf, 6), "abcdeZ");
    reset();
    EXPECT_EQ(_snprintf(buf, 5, "%d", 123), 3);
    EXPECT_STREQ(buf, "123");
    reset();
    EXPECT_EQ(callVsnprintf(buf, 4, "%s", "ab\xE2\x82\xAC"), -1);  // "ab€" is 5 bytes
    EXPECT_EQ(std::string(buf, 5), std::string("ab\0\0Z", 5));     // no split sequence, zeros to count
    reset();
    // Digits are cut like text: the first 8 of the 12 stay, with no terminator.
    EXPECT_EQ(callVsnprintf(buf, 8, "%I64u", 123456789012ull), -1);
    EXPECT_EQ(std::string(buf, 9), "12345678Z");
    EXPECT_EQ(_snprintf(nullptr, 0, "%d-%s", 12345, "ab"), 8);  // size query
    // Only a null buffer with count 0 asks for the size; with another count it fails.
    EXPECT_EQ(_snprintf(nullptr, 4, "%d", 1), -1);
    reset();
    EXPECT_EQ(_snprintf(buf, 3, "%100d", 1), -1);
    EXPECT_EQ(std::string(buf, 4), "   Z");

    WCHAR wbuf[8];
    std::fill(std::begin(wbuf), std::end(wbuf), u'Z');
    EXPECT_EQ(_snwprintf(wbuf, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(wbuf, 5), u"abcdZ");
    std::fill(std::begin(wbuf), std::end(wbuf), u'Z');
    // An exact fit returns the length, not -1, though there is no room for a terminator, just as
    // in the narrow form.
    EXPECT_EQ(_snwprintf(wbuf, 4, u"%S", "abcd"), 4);
    EXPECT_EQ(std::u16string(wbuf, 5), u"abcdZ");
    std::fill(std::begin(wbuf), std::end(wbuf), u'Z');
    // "ab" and the pair need 4 units. With 3 the pair is left out whole and the free unit is
    // zeroed.
    EXPECT_EQ(_snwprintf(wbuf, 3, u"ab%s", u"\U0001F600"), -1);
    EXPECT_EQ(std::u16string(wbuf, 4), std::u16string(u"ab\0Z", 4));
}

// Widths and precisions past what snprintf is asked for: the engine adds the
// zeros and the padding itself and must land where C puts them.
TEST_F(Format, LongWidthsAndPrecisionsMatchTheCRules) {
    struct Spec {
        const char* flags;
        // -1 means that the format names no width or no precision, which is not the same as 0.
        int width, precision;
        char conv;
    } integers[] = {
        {"", 70, -1, 'd'},  {"-", 70, -1, 'd'}, {"0", 70, -1, 'd'},  {"+", -1, 70, 'd'}, {" 0", 80, 70, 'd'},
        {"#", -1, 70, 'x'}, {"#", -1, 70, 'o'}, {"", -1, 70, 'u'},   {"#", 90, 70, 'X'}, {"-+", 90, 70, 'd'},
        {"#0", 80, -1, 'x'}, {"", -1, 65, 'd'},
    };
    // Builds the format from its parts. The length prefix is a parameter because the C library is
    // asked with "ll" and the engine with "I64" for the same 64-bit value.
    auto spec = [](const Spec& s, const char* length) {
        std::string r = std::string("%") + s.flags;
        if (s.width >= 0) r += std::to_string(s.width);
        if (s.precision >= 0) r += "." + std::to_string(s.precision);
        return r + length + s.conv;
    };
    for (long long v : {0LL, 42LL, -42LL, LLONG_MIN}) {
        for (const auto& s : integers) {
            // The widest entry asks for 90 characters, so this never cuts the expected text.
            char want[512];
            std::snprintf(want, sizeof want, spec(s, "ll").c_str(), v);
            EXPECT_EQ(fmt::format(spec(s, "I64").c_str(), v), want) << spec(s, "I64") << " " << v;
        }
    }
    Spec floats[] = {
        {"", -1, 1200, 'f'},   {"", -1, 1200, 'e'},     {"#", -1, 1200, 'g'}, {"", -1, 1200, 'g'},
        {"-", 1300, 1150, 'f'}, {"0", 1300, 1150, 'f'}, {"+", 1300, 1150, 'E'}, {"", -1, 1200, 'a'},
        {"0", 1400, 1200, 'e'},
    };
    // The values reach both sides of the widths: 0.1 with 1150 decimals has 1,152 characters and
    // is padded to 1300, while 1e300 has 301 digits before the point and passes it. 5e-324 ends
    // after 1,074 decimals, so the rest of the 1200 must be zeros.
    for (double v : {0.1, -2.5, 1e300, 1.0 / 3.0, 5e-324, 0.0}) {
        for (const auto& s : floats) {
            std::vector<char> want(4096);
            std::snprintf(want.data(), want.size(), spec(s, "").c_str(), v);
            EXPECT_EQ(fmt::format(spec(s, "").c_str(), v), want.data()) << spec(s, "") << " " << v;
        }
    }
    std::vector<char> want(40000);
    std::snprintf(want.data(), want.size(), "%.17000Le", 1.0L / 3.0L);
    EXPECT_EQ(fmt::format("%.17000Le", 1.0L / 3.0L), want.data());
}

namespace {
// The checks of the test below, in a child whose address space is too small
// for the whole padded text; 0 when all hold, else the failing case's code.
int hugeFormatsInSmallMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned long long kb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) kb = std::stoull(line.substr(7));
    rlimit limit{};
    // Both limits go down, so the process could not simply raise the soft one again; that is why
    // this runs in a child only.
    limit.rlim_cur = limit.rlim_max = (kb + 256 * 1024) * 1024;  // 256 MB more than now
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    struct Case {
        int result;
        std::string want;
    };
    char buf[16];
    // The call has finished before its result is passed in, so buf holds the output of that call.
    // Braced initializers run from left to right, which lets all cases share the one buffer. The
    // copy takes 16 bytes because a cut result has no terminator.
    auto at16 = [&](int r) { return Case{r, std::string(buf, 16)}; };
    Case got[] = {
        at16(_snprintf(buf, 16, "%999999999d", 5)),
        at16(_snprintf(buf, 16, "%*d", INT_MAX, 5)),
        at16(_snprintf(buf, 16, "%.999999999d", 5)),
        at16(_snprintf(buf, 16, "%-*d|", 1 << 30, 7)),
        at16(_snprintf(buf, 16, "%0*d", 1 << 30, -3)),
        at16(_snprintf(buf, 16, "%.*f", INT_MAX, 1.5)),
        at16(_snprintf(buf, 16, "%.999999999e", 1.5)),
        at16(_snprintf(buf, 16, "%999999999s", "x")),
        at16(_snprintf(buf, 16, "%*.*f", INT_MAX, INT_MAX, 2.0)),
    };
    // All results are -1 with the buffer filled to the last character. The sign and the first
    // digits come before the padding: -3 gives "-" and 15 zeros, and the left-justified 7 is
    // followed by 15 blanks, its bar being far out of reach.
    Case want[] = {
        {-1, std::string(16, ' ')},       {-1, std::string(16, ' ')},
        {-1, std::string(16, '0')},       {-1, "7" + std::string(15, ' ')},
        {-1, "-" + std::string(15, '0')}, {-1, "1.50000000000000"},
        {-1, "1.50000000000000"},         {-1, std::string(16, ' ')},
        {-1, "2.00000000000000"},  // the digits alone pass the width
    };
    // Exit codes 10 to 18 name the failing row; 2, 30 and 31 stand for the other checks.
    for (std::size_t i = 0; i < std::size(want); ++i)
        if (got[i].result != want[i].result || got[i].want != want[i].want) return 10 + static_cast<int>(i);
    WCHAR wbuf[8];
    if (_snwprintf(wbuf, 8, u"%*d", INT_MAX, 1) != -1 || std::u16string(wbuf, 8) != std::u16string(8, u' '))
        return 30;
    std::vector<char> user(1100);
    if (wsprintfA(user.data(), "%.999999999d", 1) != 1023) return 31;
    return 0;
}
}  // namespace

// "%999999999d" into 16 characters costs 16 characters, not a gigabyte.
TEST_F(Format, HugeWidthsAndPrecisionsCostOnlyTheOutput) {
    // The death test runs the statement in a child process, so the lowered memory limit never
    // reaches the other tests. _Exit leaves at once with the code, without running exit handlers.
    EXPECT_EXIT(std::_Exit(hugeFormatsInSmallMemory()), ::testing::ExitedWithCode(0), "");
}

TEST_F(Format, ZeroFlagPadsStringsWithZeros) {
    // The minus flag wins over the zero flag, so "%-05s" pads with blanks on the right. "%05.2s"
    // is cut to "xy" first and then gets three zeros.
    expectAll({
        {fmt::format("%05s|%-05s|%03c|%05.2s", "ab", "ab", 'x', "xyz"), "000ab|ab   |00x|000xy"},
        {fmt::format("%020p", reinterpret_cast<void*>(0xFF)), "000000000000000000FF"},
        {fmt::format("%05S", u"w"), "0000w"},
    });
    EXPECT_EQ(fmt::format(u"%05s|%-4s|%04C", u"ab", u"c", 'd'), u"000ab|c   |000d");
}

TEST_F(Format, UserFormsCutAt1024) {
    std::string longText(2000, 'x');
    std::vector<char> buf(2048, 'Z');
    EXPECT_EQ(wsprintfA(buf.data(), "%s", longText.c_str()), 1023);
    EXPECT_EQ(buf[1022], 'x');
    EXPECT_EQ(buf[1023], '\0');
    EXPECT_EQ(buf[1024], 'Z');
    // Padding counts towards the limit as well: 2000 wanted characters end at 1023 and the
    // terminator.
    EXPECT_EQ(wsprintfA(buf.data(), "%2000d", 5), 1023);
    EXPECT_EQ(wsprintfA(buf.data(), "%s=%lu", "n", DWORD(7)), 3);
    EXPECT_STREQ(buf.data(), "n=7");

    std::vector<WCHAR> wbuf(2048, u'Z');
    std::u16string wideText(1022, u'w');
    wideText += u"\U0001F600";  // the pair would end at 1024: dropped whole
    EXPECT_EQ(callWvsprintf(wbuf.data(), u"%s", wideText.c_str()), 1022);
    EXPECT_EQ(wbuf[1022], u'\0');
    EXPECT_EQ(wsprintfW(wbuf.data(), u"%S %d", "ok", 1), 4);
    EXPECT_EQ(std::u16string(wbuf.data()), u"ok 1");
}
