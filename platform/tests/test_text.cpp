// The codec: UTF-8 replacement rules, code pages through iconv, the ANSI
// code page, charset names and the Win32 conversion calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/text.h"

using namespace w32;

// The converters iconv opens while a test counts them: this program's
// iconv_open comes before the C library's and hands each call on.
namespace {
// Points at a test's own counter while it counts; null otherwise, and calls then pass through
// uncounted.
int* g_iconvOpens = nullptr;
}  // namespace

// C linkage and default visibility keep the plain symbol name exported, so that the dynamic linker
// can bind other modules' calls to this definition.
extern "C" __attribute__((visibility("default"))) iconv_t iconv_open(const char* to, const char* from) {
    using Open = iconv_t (*)(const char*, const char*);
    // RTLD_NEXT finds the next definition after this one; calling iconv_open by name would come
    // straight back here. The static keeps the lookup to the first call.
    static const Open libc = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    if (g_iconvOpens) ++*g_iconvOpens;
    return libc(to, from);
}

namespace {

// Runs each test in a sandbox with the ANSI code page restored afterwards.
class Text : public ::testing::Test {
protected:
    // The ANSI code page is shared by the whole process. Without this reset, a test that sets 932
    // or 1252 would change the results of those that count on the UTF-8 default.
    void TearDown() override { text::detail::setAnsiCodePage(0); }
    ulvtest::Sandbox sandbox;
};

std::size_t countReplacements(std::u16string_view s) {
    std::size_t n = 0;
    for (char16_t c : s) n += c == text::kReplacement;
    return n;
}

}  // namespace

TEST_F(Text, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    // Bytes that begin a valid sequence are replaced together, and a byte that cannot continue one
    // starts anew. E2 82 is a good start of three bytes, so it gives one U+FFFD before the "x".
    // After E0 the byte 80 is not allowed, so E0 80 AF gives three.
    struct Case { const char* name; std::string bytes; std::u16string wide; } cases[] = {
        {"overlong 2-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong 3-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong 4-byte", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"5-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated 3-byte then ASCII", "\xE2\x82x", u"\uFFFDx"},
        {"truncated 4-byte at end", "\xF0\x9F\x98", u"\uFFFD"},
        {"FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"valid mix", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::utf8ToUtf16(c.bytes), c.wide) << c.name;
        // No input contains an encoded U+FFFD, so a result without replacements means exactly that
        // the input was valid.
        EXPECT_EQ(text::isValidUtf8(c.bytes), countReplacements(c.wide) == 0) << c.name;
    }
}

TEST_F(Text, LoneSurrogatesBecomeReplacementInUtf8) {
    // A surrogate without its partner has no UTF-8 form and turns into the three bytes of U+FFFD.
    EXPECT_EQ(text::utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(text::utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    std::u16string wide = u"Gr\u00FC\u00DFe \u20AC \U0001F600 \u65E5\u672C";
    // The text mixes characters of one to four UTF-8 bytes, including one that is a surrogate pair
    // in UTF-16.
    EXPECT_EQ(text::utf8ToUtf16(text::utf16ToUtf8(wide)), wide);
}

TEST_F(Text, CutLengthsKeepCharactersWhole) {
    std::string narrow = "ab\xE2\x82\xAC";  // "ab€"
    EXPECT_EQ(text::utf8CutLength(narrow, 5), 5u);
    // The euro sign takes bytes 2 to 4, so limits of 3 and 4 fall inside it and the cut moves back
    // to 2.
    EXPECT_EQ(text::utf8CutLength(narrow, 4), 2u);
    EXPECT_EQ(text::utf8CutLength(narrow, 3), 2u);
    EXPECT_EQ(text::utf8CutLength(narrow, 2), 2u);
    std::u16string wide = u"a\U0001F600";
    EXPECT_EQ(text::utf16CutLength(wide, 3), 3u);
    // The limit would part the surrogate pair at units 1 and 2, so only the "a" remains.
    EXPECT_EQ(text::utf16CutLength(wide, 2), 1u);
}

TEST_F(Text, AnsiCutLengthKeepsMultiByteCharactersWhole) {
    // A limit past the end gives the full length (9 gives 4). Trail bytes can look like ASCII or
    // like lead bytes, so boundaries follow from reading the text from its start. In 82 41 82 41
    // with limit 3, the second character would end at 4, so the cut is 2. In 54936 the sequence 81
    // 30 81 30 is one character: after "a", limit 4 leaves only three bytes for it, and the cut is
    // 1.
    struct Case {
        UINT codePage;
        std::string bytes;
        std::size_t max, want;
    } cases[] = {
        {932, "a\x82\xA0" "b", 1, 1},  {932, "a\x82\xA0" "b", 2, 1},  // "a", HIRAGANA A, "b"
        {932, "a\x82\xA0" "b", 3, 3},  {932, "a\x82\xA0" "b", 9, 4},
        {932, "\xB1\xB2\x82\xA0", 1, 1},   // half-width katakana are single bytes
        {932, "\xB1\xB2\x82\xA0", 3, 2},
        {932, "\x82\x41\x82\x41", 3, 2},   // a trail byte in the ASCII range
        {936, "\xC4\xE3\xBA\xC3", 3, 2},   {949, "\xB0\xA1\xB0\xA1", 1, 0},
        {950, "x\xA4\x40\xA4\x40", 4, 3},
        {54936, "a\x81\x30\x81\x30", 4, 1}, {54936, "a\x81\x30\x81\x30", 5, 5},
        {54936, "a\xC4\xE3z", 2, 1},          {51932, "\x8F\xA1\xA1x", 2, 0},
        {51932, "\x8F\xA1\xA1x", 3, 3},      {51932, "\x8E\xB1\xA4\xA2", 3, 2},
        {1252, "\xE9\xE9\xE9", 2, 2},        {65001, "ab\xE2\x82\xAC", 4, 2},
        {65001, "ab\xE2\x82\xAC", 5, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::ansiCutLength(c.bytes, c.max, c.codePage), c.want) << c.codePage << " max " << c.max;
    // The same four bytes are two double-byte characters in 932 but four single ones in 1252, so
    // limit 3 gives 2 and then 3.
    text::detail::setAnsiCodePage(932);
    EXPECT_EQ(text::ansiCutLength("\x82\xA0\x82\xA0", 3), 2u);  // CP_ACP follows the ANSI code page
    text::detail::setAnsiCodePage(1252);
    EXPECT_EQ(text::ansiCutLength("\x82\xA0\x82\xA0", 3), 3u);
}

TEST_F(Text, CodePagesSupportedHere) {
    for (UINT cp : {65001u, 1252u, 1250u, 1251u, 932u, 936u, 949u, 950u, 28591u, 20127u, 437u, 54936u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    // The codec itself converts UTF-16 as code page 1200, so the two functions differ on purpose.
    EXPECT_TRUE(text::isSupportedCodePage(1200));
    EXPECT_FALSE(IsValidCodePage(1200));  // not a byte code page for the Win32 calls
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_FALSE(text::isSupportedCodePage(12345));
}

TEST_F(Text, AskingForACodePageOpensOnlyItsOwnConverters) {
    int opens = 0;
    // From here on the iconv_open above counts into the local variable.
    g_iconvOpens = &opens;
    EXPECT_TRUE(text::isSupportedCodePage(1251));
    EXPECT_TRUE(text::isSupportedCodePage(1251));  // found once
    EXPECT_FALSE(text::isSupportedCodePage(12345));
    // Must be cleared before opens goes out of scope, or later calls would write through a
    // dangling pointer.
    g_iconvOpens = nullptr;
    // Two allows one converter for each direction of 1251, with nothing left for the repeated
    // question or the unknown page. It is an upper bound because the page may have been looked up
    // before in this process.
    EXPECT_LE(opens, 2);
}

TEST_F(Text, DefaultAnsiCodePageIsUtf8) {
    // With UTF-8 as the ANSI code page, the conversion between the two is an identity, and toWide
    // without a code page decodes UTF-8.
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(GetOEMCP(), CP_UTF8);
    EXPECT_EQ(text::ansiToUtf8("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(text::toWide("\xE2\x82\xAC"), u"\u20AC");
}

TEST_F(Text, Cp1252RoundTripsEveryHighByte) {
    text::detail::setAnsiCodePage(1252);
    EXPECT_EQ(GetACP(), 1252u);
    // The OEM code page follows the ANSI one: 437 with 1252, but UTF-8 with UTF-8.
    EXPECT_EQ(GetOEMCP(), 437u);
    // The counter is an int since an 8-bit one could never exceed 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::u16string wide = text::toWide(byte);
        // Each high byte has to give exactly one UTF-16 unit other than U+FFFD, and that unit has
        // to lead back to the same byte. This covers the unassigned bytes as well.
        ASSERT_EQ(wide.size(), 1u) << b;
        EXPECT_NE(wide[0], text::kReplacement) << b;
        EXPECT_EQ(text::fromWide(wide), byte) << b;
    }
    EXPECT_EQ(text::toWide("\x80"), u"\u20AC");
    EXPECT_EQ(text::toWide("\x81"), u"\u0081");  // unassigned: the C1 control, as on Windows
    EXPECT_EQ(text::fromWide(u"\u0080"), "?");   // 0x80 is the euro sign, not U+0080
    EXPECT_EQ(text::ansiToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(text::utf8ToAnsi("\xE2\x82\xAC"), "\x80");
    EXPECT_EQ(text::utf8ToAnsi("\xD0\x96"), "?");  // Ж has no place in 1252
    // The third argument replaces '?' for characters the code page lacks.
    EXPECT_EQ(text::fromWide(u"\u0416", CP_ACP, '#'), "#");
}

TEST_F(Text, OtherCodePagesRoundTrip) {
    // The UTF-16 rows give their length explicitly, because a string built from the bare literal
    // would end at its first zero byte. 1200 puts the low byte first, 1201 the high byte.
    struct Case { UINT cp; std::u16string wide; std::string bytes; } cases[] = {
        {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        {936, u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
        {949, u"\uD55C", "\xC7\xD1"},
        {950, u"\u4E2D", "\xA4\xA4"},
        {1251, u"\u0416", "\xC6"},
        {1250, u"\u0141", "\xA3"},
        {28591, u"\u00E9\u0080", "\xE9\x80"},
        {20127, u"abc", "abc"},
        {1200, u"A\u20AC", std::string("A\0\xAC\x20", 4)},
        {1201, u"A\u20AC", std::string("\0A\x20\xAC", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::fromWide(c.wide, c.cp), c.bytes) << c.cp;
        EXPECT_EQ(text::toWide(c.bytes, c.cp), c.wide) << c.cp;
    }
    // 20127 is 7-bit ASCII, so a high byte is replaced and decoding goes on after it.
    EXPECT_EQ(text::toWide("a\x80z", 20127), u"a\uFFFDz");
    EXPECT_EQ(text::toWide("\x93", 932), u"\uFFFD");        // lead byte at the end
    EXPECT_EQ(text::fromWide(u"\u20AC", 28591), "?");
    // With UTF-8 as the ANSI code page, C3 A9 becomes one character instead of two replacements.
    // The Win32 calls refuse the same unknown number.
    EXPECT_EQ(text::toWide("\xC3\xA9", 12345), u"\u00E9");  // unknown: the ANSI code page
}

TEST_F(Text, CharsetNames) {
    // Case, surrounding blanks and the choice of hyphen or underscore do not matter. Unknown and
    // empty names give 0, which is also the value of CP_ACP. "euc-kr" maps to 51949, not to 949.
    struct Case { const char* name; UINT cp; } cases[] = {
        {"utf-8", 65001}, {"UTF-8", 65001}, {" iso-8859-1 ", 28591}, {"windows-1252", 1252}, {"shift_jis", 932},
        {"Shift-JIS", 932}, {"us-ascii", 20127}, {"gb2312", 936}, {"big5", 950}, {"euc-kr", 51949},
        {"koi8-r", 20866}, {"iso-2022-jp", 50220}, {"no-such-charset", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(text::codePageFromCharset(c.name), c.cp) << c.name;
    // Several names may lead to one code page, but the way back gives a single lower-case name, or
    // an empty string for an unknown number.
    EXPECT_EQ(text::charsetFromCodePage(65001), "utf-8");
    EXPECT_EQ(text::charsetFromCodePage(1252), "windows-1252");
    EXPECT_EQ(text::charsetFromCodePage(28591), "iso-8859-1");
    EXPECT_EQ(text::charsetFromCodePage(932), "shift_jis");
    EXPECT_EQ(text::charsetFromCodePage(12345), "");
    // The two steps together, as a caller would decode text whose charset is given by name.
    EXPECT_EQ(text::toWide("\xE9", text::codePageFromCharset("iso-8859-1")), u"\u00E9");
}

TEST_F(Text, MultiByteToWideCharSizes) {
    WCHAR buf[16];
    const char* s = "a\xE2\x82\xAC";  // "a€"
    // With length -1 the terminator is converted too: "a", the euro sign and the terminator make
    // 3. With the explicit length of 4 bytes it is 2, and the caller has to end the string.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0), 3);  // terminator counted
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, 4, nullptr, 0), 2);   // none added
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, -1, buf, 16), 3);
    EXPECT_EQ(std::u16string(buf, 3), std::u16string(u"a\u20AC\0", 3));
    // The '#' filling shows how far the call wrote; an output of exactly two units leaves the
    // third untouched.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, 4, buf, 2), 2);
    EXPECT_EQ(buf[2], u'#');
    // CP_ACP means UTF-8 here, yet MB_PRECOMPOSED is accepted; with CP_UTF8 named outright the
    // same flag is an error, as the table in the next test shows.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, s, -1, buf, 16), 3);  // 8-bit habits still work

    SetLastError(0);
    // A buffer too small returns 0, not the size needed; that takes a call with output size 0.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, -1, buf, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The part that fits never ends inside a surrogate pair.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The text needs three units, "a" and a surrogate pair. With room for two, the first half of
    // the pair would fit, but only "a" is written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, buf, 2), 0);
    EXPECT_EQ(buf[0], u'a');
    EXPECT_EQ(buf[1], u'#');
}

TEST_F(Text, MultiByteToWideCharErrors) {
    WCHAR buf[8];
    // Each row expects a return of 0 and its own error code. Of the negative input lengths only -1
    // has a meaning. The last two rows show that strict mode refuses bad bytes both in UTF-8 and
    // in ASCII.
    struct Case { const char* name; UINT cp; DWORD flags; const char* src; int cb; WCHAR* dst; int cch; DWORD err; } cases[] = {
        {"null input", CP_UTF8, 0, nullptr, -1, buf, 8, ERROR_INVALID_PARAMETER},
        {"zero length", CP_UTF8, 0, "a", 0, buf, 8, ERROR_INVALID_PARAMETER},
        {"negative length", CP_UTF8, 0, "a", -2, buf, 8, ERROR_INVALID_PARAMETER},
        {"null output with size", CP_UTF8, 0, "a", -1, nullptr, 8, ERROR_INVALID_PARAMETER},
        {"negative output size", CP_UTF8, 0, "a", -1, buf, -1, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, 0, "a", -1, buf, 8, ERROR_INVALID_PARAMETER},
        {"UTF-16 is no byte code page", 1200, 0, "a", -1, buf, 8, ERROR_INVALID_PARAMETER},
        {"precomposed with CP_UTF8", CP_UTF8, MB_PRECOMPOSED, "a", -1, buf, 8, ERROR_INVALID_FLAGS},
        {"unknown flag", 1252, 0x100, "a", -1, buf, 8, ERROR_INVALID_FLAGS},
        {"invalid UTF-8, strict", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0\xAF", -1, buf, 8, ERROR_NO_UNICODE_TRANSLATION},
        {"invalid ASCII, strict", 20127, MB_ERR_INVALID_CHARS, "\xC4", -1, buf, 8, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& c : cases) {
        // Clears the code left by the previous row, which could otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.cb, c.dst, c.cch), 0) << c.name;
        EXPECT_EQ(GetLastError(), c.err) << c.name;
    }
    // Without the flag invalid input is replaced, not refused.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC0\xAF", -1, buf, 8), 4);
    EXPECT_EQ(buf[1], text::kReplacement);
}

TEST_F(Text, WideCharToMultiByteSizesAndCuts) {
    char buf[16];
    const WCHAR* s = u"a\u20AC";  // 1 + 3 bytes in UTF-8
    // The terminator is counted with length -1, so 1 + 3 + 1 = 5; with length 2 it is 4.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s, 2, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, 16, nullptr, nullptr), 5);
    EXPECT_STREQ(buf, "a\xE2\x82\xAC");

    std::fill(std::begin(buf), std::end(buf), '#');
    SetLastError(0);
    // After "a" two bytes are left and the euro sign needs three, so the call fails and leaves the
    // second byte as it was.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, s, 2, buf, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buf, 2), "a#");  // the euro sign does not fit and is not split

    std::fill(std::begin(buf), std::end(buf), '#');
    // Each of the two characters takes two bytes in 932. The first fits, the second has one byte
    // left and is dropped whole.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5\u672C", 2, buf, 3, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(buf, 3), "\x93\xFA#");  // a double-byte character stays whole
}

TEST_F(Text, WideCharToMultiByteDefaultChar) {
    char buf[16];
    BOOL used = FALSE;
    // The Cyrillic letter has no place in 1252 and becomes '?', which sets the flag; the euro sign
    // is the single byte 80.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u0416\u20AC", 3, buf, 16, nullptr, &used), 3);
    EXPECT_EQ(std::string(buf, 3), "a?\x80");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u0416", 2, buf, 16, "*", &used), 2);
    EXPECT_EQ(std::string(buf, 2), "a*");
    // The flag is still TRUE from the call before, so FALSE here proves that it is written also
    // when nothing was replaced.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ab", 2, buf, 16, nullptr, &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\xD800z", 3, buf, 16, nullptr, &used), 3);
    EXPECT_EQ(std::string(buf, 3), "a?z");  // a lone surrogate has no mapping either
    // UTF-8 uses U+FFFD instead of a default character: one byte for "a" and three for the
    // replacement make 4.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\xD800", 2, buf, 16, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buf, 4), "a\xEF\xBF\xBD");
}

TEST_F(Text, WideCharToMultiByteErrors) {
    char buf[8];
    // The table only needs its address; its value is read after the last call has set it.
    BOOL used;
    // With CP_UTF8 both the default character and the flag pointer have to be null.
    // WC_ERR_INVALID_CHARS is taken for UTF-8 but refused for 1252, and WC_COMPOSITECHECK is
    // refused for UTF-8.
    struct Case { const char* name; UINT cp; DWORD flags; const WCHAR* src; int cch; LPCSTR def; LPBOOL usedDef; DWORD err; } cases[] = {
        {"null input", 1252, 0, nullptr, -1, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"zero length", 1252, 0, u"a", 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"default char with CP_UTF8", CP_UTF8, 0, u"a", -1, "?", nullptr, ERROR_INVALID_PARAMETER},
        {"used flag with CP_UTF8", CP_UTF8, 0, u"a", -1, nullptr, &used, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, 0, u"a", -1, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"strict flag on 1252", 1252, WC_ERR_INVALID_CHARS, u"a", -1, nullptr, nullptr, ERROR_INVALID_FLAGS},
        {"composite check on CP_UTF8", CP_UTF8, WC_COMPOSITECHECK, u"a", -1, nullptr, nullptr, ERROR_INVALID_FLAGS},
        {"lone surrogate, strict", CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xDC00", -1, nullptr, nullptr,
         ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.cp, c.flags, c.src, c.cch, buf, 8, c.def, c.usedDef), 0) << c.name;
        EXPECT_EQ(GetLastError(), c.err) << c.name;
    }
    // Through CP_ACP (UTF-8 here) the 8-bit calling habits are accepted.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, buf, 8, nullptr, &used), 3);
    EXPECT_FALSE(used);
}

TEST_F(Text, AnsiCodePageComesFromTheEnvironmentAtStart) {
    // The helper prints its ANSI code page, its OEM code page and the euro sign's bytes in hex.
    // Values that are no number, unsupported or not a byte code page fall back to UTF-8; 3F in the
    // 932 row is '?'.
    struct Case { const char* value; const char* want; } cases[] = {
        {nullptr, "65001 65001 E2 82 AC"},
        {"1252", "1252 437 80"},
        {"1251", "1251 437 88"},
        {"932", "932 437 3F"},  // no euro sign in 932
        {"not-a-number", "65001 65001 E2 82 AC"},
        {"12345", "65001 65001 E2 82 AC"},  // unsupported: stays UTF-8
        {"1200", "65001 65001 E2 82 AC"},   // not a byte code page
    };
    for (const auto& c : cases) {
        // Must be set before popen, as the child gets a copy of the environment when it starts. A
        // new process is needed per row because the setting is read at program start.
        sandbox.setEnv("ULV_ANSI_CODEPAGE", c.value ? std::optional<std::string>(c.value) : std::nullopt);
        FILE* p = popen(ulvtest::helperProgram("ulvtest_codepage").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr);
        // pclose gives the child's wait status, and 0 means that it ended normally with exit code
        // 0.
        EXPECT_EQ(pclose(p), 0);
        std::string got(line);
        if (!got.empty() && got.back() == '\n') got.pop_back();
        EXPECT_EQ(got, c.want) << (c.value ? c.value : "(unset)");
    }
}
