#include "ulvhlps/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ulvhlps::hlp_codepage;

TEST(CodePage, WideToAnsiAndBack) {
    char out[16];
    EXPECT_EQ(hlp_codepage::widetoansi(u"K\u00F6ln", out), 1);
    EXPECT_STREQ(out, "K\xC3\xB6ln");
    char16_t wout[16];
    EXPECT_EQ(hlp_codepage::ansitowide("K\xC3\xB6ln", wout), 1);
    EXPECT_EQ(std::u16string(wout), u"K\u00F6ln");
    EXPECT_EQ(hlp_codepage::widetoansi(nullptr, out), 0);
    EXPECT_EQ(hlp_codepage::ansitowide(nullptr, wout), 0);
}

TEST(CodePage, InPlaceConversions) {
    // Wide to narrow over the wide buffer; three-byte characters fit the
    // buffer's 2 x (length + 1) bytes only partly and are cut whole.
    char16_t w[4] = u"\u20AC\u20AC\u20AC";
    EXPECT_EQ(hlp_codepage::widetoansi(w, nullptr), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(w), "\xE2\x82\xAC\xE2\x82\xAC");
    // Narrow to wide over the narrow buffer, which holds 2 x (length + 1) bytes.
    alignas(char16_t) char n[16] = "abc";
    EXPECT_EQ(hlp_codepage::ansitowide(n, nullptr), 1);
    char16_t back[4];
    std::memcpy(back, n, sizeof back);
    EXPECT_EQ(std::u16string(back), u"abc");
}

TEST(CodePage, SizedFormsStayInTheirBuffers) {
    char out[5] = "zzzz";
    EXPECT_EQ(hlp_codepage::widetoansi(u"a\u00E4\u00E4", out, 4), 1);
    EXPECT_STREQ(out, "a\xC3\xA4");
    char16_t wout[3];
    EXPECT_EQ(hlp_codepage::ansitowide("abcdef", wout, 3), 1);
    EXPECT_EQ(std::u16string(wout), u"ab");
    EXPECT_EQ(hlp_codepage::ansitowide("abc", wout, 0), 0);
}

TEST(CodePage, Utf8Strings) {
    auto s = hlp_codepage::widetoutf8(u"\u00E9t\u00E9 \U0001F600", -1);
    EXPECT_STREQ(s.getstring(), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_STREQ(hlp_codepage::widetoutf8(u"abcdef", 3).getstring(), "abc");
    EXPECT_EQ(hlp_codepage::widetoutf8(nullptr, -1).length(), 0);
    auto w = hlp_codepage::utf8towide("\xC3\xA9t\xC3\xA9", -1);
    EXPECT_EQ(std::u16string(w.getstring()), u"\u00E9t\u00E9");
    EXPECT_EQ(std::u16string(hlp_codepage::utf8towide("abc", 2).getstring()), u"ab");
    // Long texts leave the small-buffer range intact.
    std::string longtext(2000, 'x');
    EXPECT_EQ(hlp_codepage::utf8towide(longtext.c_str(), -1).length(), 2000);
}
