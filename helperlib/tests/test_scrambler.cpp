/*
 * Pins down the letter scheme of hlp_scrambler, in which each byte becomes two letters and the
 * result depends on the byte's place but not on its neighbours. Two helpers wrap the narrow calls,
 * size the buffers from that ratio and check the return value; most tests go through them. The
 * wide calls run the UTF-8 form of the text through the same scheme and cut the result to the size
 * given by the caller.
 */
#include "ulvhlps/scrambler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulvhlps::hlp_scrambler;

namespace {
std::string scramble(const std::string& plain) {
    // Two letters for each byte plus the terminator. The 'X' filling keeps a forgotten terminator
    // from being hidden by zeroed memory.
    std::vector<char> out(plain.size() * 2 + 1, 'X');
    EXPECT_EQ(hlp_scrambler::scramblestring(plain.c_str(), out.data()), 1);
    return out.data();
}
std::string unscramble(const std::string& letters) {
    std::vector<char> out(letters.size() / 2 + 1, 'X');
    EXPECT_EQ(hlp_scrambler::unscramblestring(letters.c_str(), out.data()), 1);
    // Built by length and not up to the first zero, so output that is too short shows up as a
    // wrong string.
    return std::string(out.data(), out.size() - 1);
}
}  // namespace

TEST(Scrambler, FixedLettersAcrossBuilds) {
    // What modules stored before must stay readable: the scheme is fixed.
    EXPECT_EQ(scramble("secret"), "csdtdycwdubo");
    EXPECT_EQ(unscramble("csdtdycwdubo"), "secret");
    EXPECT_EQ(scramble(""), "");
    EXPECT_EQ(unscramble(""), "");
}

TEST(Scrambler, EveryByteValueRoundTripsAtEveryPlace) {
    // Each byte value at positions that cover the whole key cycle.
    std::string plain;
    // Starts at 1 because a zero byte would end the C string; three rounds give 765 bytes.
    for (int round = 0; round < 3; ++round)
        for (int b = 1; b < 256; ++b) plain += static_cast<char>(b);
    std::string letters = scramble(plain);
    ASSERT_EQ(letters.size(), plain.size() * 2);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // The first letter of a pair lies in a..p, the second in k..z.
        char lo = (i % 2 == 0) ? 'a' : 'k';
        EXPECT_GE(letters[i], lo) << i;
        EXPECT_LE(letters[i], lo + 15) << i;
    }
    EXPECT_EQ(unscramble(letters), plain);
}

TEST(Scrambler, ByteKChangesOnlyPairK) {
    std::string base(600, 'p');
    std::string a = scramble(base);
    for (std::size_t k : {0u, 1u, 133u, 134u, 135u, 326u, 599u}) {
        std::string changed = base;
        changed[k] = 'q';
        std::string b = scramble(changed);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Byte k owns letters 2k and 2k + 1; for k = 133 those are 266 and 267.
            if (i / 2 == k)
                continue;
            EXPECT_EQ(a[i], b[i]) << "byte " << k << " letter " << i;
        }
        EXPECT_NE(a.substr(2 * k, 2), b.substr(2 * k, 2)) << k;
    }
}

TEST(Scrambler, OddLettersAndForeignLetters) {
    std::string letters = scramble("ab");
    EXPECT_EQ(unscramble(letters + "c"), "ab");  // an unpaired last letter is ignored
    char out[8];
    EXPECT_EQ(hlp_scrambler::unscramblestring("ZZ!!", out), 1);  // accepted, whatever it gives
    EXPECT_EQ(hlp_scrambler::scramblestring(nullptr, out), 0);
    EXPECT_EQ(hlp_scrambler::unscramblestring("ab", nullptr), 0);
}

TEST(Scrambler, WideFormsScrambleTheUtf8Form) {
    char16_t out[64];
    EXPECT_EQ(hlp_scrambler::scramblestringw(u"secret", out, 64), 1);
    EXPECT_EQ(std::u16string(out), u"csdtdycwdubo");  // same letters as the narrow form

    const std::u16string pw = u"P\u00E4ss\u20AC\U0001F511";
    char16_t letters[64], back[64];
    EXPECT_EQ(hlp_scrambler::scramblestringw(pw.c_str(), letters, 64), 1);
    // The UTF-8 form has 1 + 2 + 1 + 1 + 3 + 4 = 12 bytes, so 24 letters are expected.
    EXPECT_EQ(std::char_traits<char16_t>::length(letters), 2 * std::string("P\xC3\xA4ss\xE2\x82\xAC\xF0\x9F\x94\x91").size());
    EXPECT_EQ(hlp_scrambler::unscramblestringw(letters, back, 64), 1);
    EXPECT_EQ(std::u16string(back), pw);

    // Room for four letters and the terminator, which is two whole pairs.
    char16_t small[5];
    EXPECT_EQ(hlp_scrambler::scramblestringw(u"secret", small, 5), 1);
    EXPECT_EQ(std::u16string(small), u"csdt");
    EXPECT_EQ(hlp_scrambler::unscramblestringw(u"csdtdycwdubo", small, 4), 1);
    EXPECT_EQ(std::u16string(small), u"sec");
    // Long passwords are not limited by a scratch buffer.
    std::u16string longpw(1000, u'\u00E9');
    // 1000 characters of two bytes each give 4000 letters; both sizes include the terminator.
    std::u16string l(4001, 0), b(1001, 0);
    EXPECT_EQ(hlp_scrambler::scramblestringw(longpw.c_str(), l.data(), 4001), 1);
    EXPECT_EQ(hlp_scrambler::unscramblestringw(l.c_str(), b.data(), 1001), 1);
    EXPECT_EQ(std::u16string(b.c_str()), longpw);
    EXPECT_EQ(hlp_scrambler::scramblestringw(nullptr, out, 64), 0);
}
