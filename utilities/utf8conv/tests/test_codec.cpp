// The UTF-8 codec: the decode/encode pair against tables and Python's
// surrogatepass codec, and the family's buffer rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sandbox.h"
#include "tools.h"
#include "ulvutf8/codec.h"

using namespace ulvutf8;
using utf8test::python;

namespace {

// Holds one sandbox for the whole run: built before the first test, destroyed after the last.
class SandboxEnvironment : public testing::Environment {
public:
    void SetUp() override { sandbox_ = std::make_unique<ulvtest::Sandbox>(); }
    void TearDown() override { sandbox_.reset(); }

private:
    std::unique_ptr<ulvtest::Sandbox> sandbox_;
};
// Registration has to happen before the tests run, so it is done while globals are initialised.
// googletest owns and deletes the environment; the pointer itself is not used.
[[maybe_unused]] testing::Environment* const g_sandbox = testing::AddGlobalTestEnvironment(new SandboxEnvironment);

struct DecodeCase {
    const char* bytes;
    std::uint32_t value;
    int length;  // 0: invalid, length left alone
};

}  // namespace

// The codec accepts more than the converter does: overlong, surrogate, five- and six-byte forms
// decode here, while decodeScalar() refuses them.
TEST(Utf8Decode, Table) {
    const DecodeCase cases[] = {
        {"A", 0x41, 1},
        {"\x7F", 0x7F, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xC0\xAF", 0x2F, 2},  // overlong, accepted as it decodes
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\xA0\x80", 0xD800, 3},  // surrogate, accepted
        {"\xEF\xBB\xBF", 0xFEFF, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF, 6},
        {"\x80", kInvalid, 0},          // stray continuation
        {"\xBF\x41", kInvalid, 0},
        {"\xFE", kInvalid, 0},
        {"\xFF", kInvalid, 0},
        {"\xC3", kInvalid, 0},          // cut short by the terminator
        {"\xC3\x41", kInvalid, 0},      // cut short by a non-continuation
        {"\xE2\x82", kInvalid, 0},
        {"\xF0\x9F\x98\x41", kInvalid, 0},
        {"\xFC\x84\x80\x80\x80", kInvalid, 0},
    };
    for (const auto& c : cases) {
        // No row has a length of -7, so finding it afterwards proves that invalid input left the
        // length untouched.
        int length = -7;
        EXPECT_EQ(utf8_decodechar(c.bytes, &length), c.value) << c.bytes;
        EXPECT_EQ(length, c.length ? c.length : -7) << c.bytes;
    }
    EXPECT_EQ(utf8_decodechar(nullptr, nullptr), kInvalid);
}

TEST(Utf8Decode, NeverReadsPastTheTerminator) {
    // The lead promises six bytes; only the terminator follows. Under the
    // address sanitizer a read past it would show; here the result tells.
    auto* buf = new char[2]{'\xFC', '\0'};
    EXPECT_EQ(utf8_decodechar(buf, nullptr), kInvalid);
    delete[] buf;
}

// The rows sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, and 0xFFFF
// as the last value the encoder takes.
TEST(Utf8Encode, TableAndLimit) {
    struct {
        std::uint32_t cp;
        const char* bytes;
    } cases[] = {{0x00, ""}, {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"}, {0xD800, "\xED\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}};
    for (const auto& c : cases) {
        char out[4] = {};
        int length = 0;
        EXPECT_EQ(utf8_encodechar(c.cp, out, &length), 1);
        // U+0000 encodes to one zero byte, which a string built from a C literal would lose.
        const std::string want = c.cp == 0 ? std::string(1, '\0') : std::string(c.bytes);
        EXPECT_EQ(std::string(out, length), want) << c.cp;
        // Without an output buffer the encoder only measures.
        int lengthOnly = 0;
        EXPECT_EQ(utf8_encodechar(c.cp, nullptr, &lengthOnly), 1);
        EXPECT_EQ(lengthOnly, length);
    }
    // Starts at 9 so that the reset to 0 on a refused character shows.
    int length = 9;
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(utf8_encodechar(0x1F600, out, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(utf8_encodechar(0x10000, nullptr, &length), 0);
}

// Every BMP code point, surrogates included, encodes as Python's
// surrogatepass codec does, and decodes back to itself.
TEST(Utf8Encode, EveryBmpCodePointMatchesPythonSurrogatepass) {
    // Starts at 1 because an encoded zero is the terminator and would not decode back. The total
    // is 127 + 1920 * 2 + 63488 * 3 = 194431 bytes.
    const std::string expected = python(
        "import sys\n"
        "sys.stdout.buffer.write(b''.join(chr(c).encode('utf-8','surrogatepass') for c in range(1, 0x10000)))\n");
    ASSERT_FALSE(expected.empty()) << "/usr/bin/python3 did not run";
    std::string ours;
    for (std::uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
        char out[4];
        int n = 0;
        ASSERT_EQ(utf8_encodechar(cp, out, &n), 1);
        // The decoder reads terminated text; the longest form, three bytes, and this zero fill the
        // array exactly.
        out[n] = 0;
        int back = 0;
        ASSERT_EQ(utf8_decodechar(out, &back), cp);
        ASSERT_EQ(back, n);
        ours.append(out, n);
    }
    EXPECT_EQ(ours, expected);
}

TEST(Utf8Decode, SupplementaryPlanesMatchPython) {
    // Python's UTF-8 of a sample of four-byte characters, one per line.
    const std::string expected = python(
        "import sys\n"
        "for c in range(0x10000, 0x110000, 0x3F1): sys.stdout.buffer.write(chr(c).encode('utf-8') + b'\\n')\n");
    ASSERT_FALSE(expected.empty());
    std::uint32_t cp = 0x10000;
    // Splitting at newlines works because 0x0A never occurs inside a multi-byte sequence. cp
    // advances by the script's step, so line and expected value stay paired.
    for (std::size_t pos = 0; pos < expected.size(); cp += 0x3F1) {
        const std::size_t end = expected.find('\n', pos);
        const std::string seq = expected.substr(pos, end - pos);
        int n = 0;
        ASSERT_EQ(utf8_decodechar(seq.c_str(), &n), cp);
        EXPECT_EQ(n, 4);
        pos = end + 1;
    }
    // Fails if the script's output broke off early, which the loop alone would accept.
    EXPECT_GT(cp, 0x10FFFFu - 0x3F1);
}

TEST(Utf8Family, CleanRewritesShortestFormsAndDropsTheRest) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xC0\xAF", "/"},
        {"a\x80" "b", "ab"},
        {"x\xF0\x9F\x98\x80y", "xy"},
        {"\xE0\x80\xC1", ""},  // overlong E0 80 needs a third byte: all three dropped
        {"\xE0\x80\x80\xAF", ""},  // overlong U+0000 ends the text as it is written
        {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        {"\xC3", ""},
    };
    for (const auto& c : cases) {
        // utf8_clean() works in place, so each literal is copied first. The string keeps its old
        // size; only the text up to the terminator is compared.
        std::string buf = c.in;
        utf8_clean(buf.data());
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
}

TEST(Utf8Family, SizesCountsAndFits) {
    EXPECT_EQ(utf8_length("\xC3\xA9z"), 3);
    // Each byte counts as a Latin-1 character: 1 + 2 + 2, terminator excluded.
    EXPECT_EQ(utf8_sizeof8("a\xE9\xFF"), 5);
    const char16_t s16[] = {u'a', 0xE9, 0x20AC, 0xD800, 0};
    EXPECT_EQ(utf8_sizeof16(s16), 1 + 2 + 3 + 3);
    const std::uint32_t s32[] = {0x41, 0x7FF, 0xFFFF, 0x1F600, 0};
    // 0x1F600 adds nothing, as the encoder refuses values above U+FFFF.
    EXPECT_EQ(utf8_sizeof32(s32), 1 + 2 + 3);
    const char* emoji = "a\xF0\x9F\x98\x80\x80";
    EXPECT_EQ(utf8_count(emoji), 2);
    EXPECT_EQ(utf8_fits16(emoji), 0);
    EXPECT_EQ(utf8_fits8(emoji), 0);
    EXPECT_EQ(utf8_fits16("\xE2\x82\xAC"), 1);
    EXPECT_EQ(utf8_fits8("\xE2\x82\xAC"), 0);
    // The stray byte does not count against the fit; U+00E9 alone decides.
    EXPECT_EQ(utf8_fits8("\xC3\xA9\x80"), 1);
    EXPECT_EQ(utf8_count(nullptr), 0);
}

TEST(Utf8Family, ToWiderAndNarrower) {
    const char* text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80";
    std::uint32_t u32[8];
    EXPECT_EQ(utf8_to32(u32, 8, text), 4);
    EXPECT_EQ(std::vector<std::uint32_t>(u32, u32 + 5), (std::vector<std::uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600, 0}));
    char16_t u16[8];
    // Characters too wide for the element are dropped and not counted: of four, three fit 16 bits
    // and two fit 8.
    EXPECT_EQ(utf8_to16(u16, 8, text), 3);
    EXPECT_EQ(std::u16string(u16), (std::u16string{u'A', 0xE9, 0x20AC}));
    char u8[8];
    EXPECT_EQ(utf8_to8(u8, 8, text), 2);
    EXPECT_STREQ(u8, "A\xE9");
    EXPECT_EQ(utf8_to8(u8, 8, "\xC3\xA9\xE2\x82\xAC"), 1);
    EXPECT_STREQ(u8, "\xE9");
    // At most size - 1 elements, always terminated.
    EXPECT_EQ(utf8_to32(u32, 2, text), 1);
    EXPECT_EQ(u32[1], 0u);
    EXPECT_EQ(utf8_to16(u16, 0, text), 0);
}

TEST(Utf8Family, FromStopsBeforeACharacterThatDoesNotFit) {
    char out[8];
    const char16_t e2[] = {0xE9, 0xE9, 0};
    // The size includes the terminator: two characters need 2 + 2 + 1 = 5 bytes, so 4 hold just
    // one. The result is 1 when text was cut, 0 when nothing was.
    EXPECT_EQ(utf8_from16(out, 4, e2), 1);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(utf8_from16(out, 5, e2), 0);
    EXPECT_STREQ(out, "\xC3\xA9\xC3\xA9");
    const char16_t pair[] = {0xD83D, 0xDE00, 0};  // encoded unit by unit
    EXPECT_EQ(utf8_from16(out, 8, pair), 0);
    EXPECT_STREQ(out, "\xED\xA0\xBD\xED\xB8\x80");
    const std::uint32_t s32[] = {0x1F600, 0x41, 0};  // above U+FFFF dropped, not a stop
    EXPECT_EQ(utf8_from32(out, 2, s32), 0);
    EXPECT_STREQ(out, "A");
    EXPECT_EQ(utf8_from8(out, 3, "\xE9\xE9"), 1);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(utf8_from8(out, 1, ""), 0);
    // Size 0 leaves no room even for the terminator, which counts as cut.
    EXPECT_EQ(utf8_from8(out, 0, "a"), 1);
}

TEST(Utf8Family, AppendsAreBounded) {
    char buf[7] = "ab";
    EXPECT_EQ(utf8_append(buf, sizeof buf, "\xC3\xA9\xE2\x82\xAC"), 1);  // the euro sign would need bytes 5 to 7 of 6
    EXPECT_STREQ(buf, "ab\xC3\xA9");
    // Exactly full: 4 + 2 bytes and the terminator make 7.
    EXPECT_EQ(utf8_append(buf, sizeof buf, "cd"), 0);
    EXPECT_STREQ(buf, "ab\xC3\xA9" "cd");
    EXPECT_EQ(utf8_append(buf, sizeof buf, "e"), 1);
    EXPECT_EQ(utf8_append(buf, sizeof buf, ""), 0);
    EXPECT_EQ(utf8_append(buf, 3, "x"), 1);  // already fuller than the size
    EXPECT_STREQ(buf, "ab\xC3\xA9" "cd");

    char raw[5] = "ab";
    // Bytes are appended as they are, unconverted, and the cut falls between the two z: 2 + 2 + 1
    // = 5.
    EXPECT_EQ(utf8_appendbounded(raw, sizeof raw, "\xE9zz"), 1);
    EXPECT_STREQ(raw, "ab\xE9z");
    // All five bytes are rewritten, counting the literal's own terminator, to start again from ab.
    std::memcpy(raw, "ab\0\0", 5);
    EXPECT_EQ(utf8_appendbounded(raw, sizeof raw, "cd"), 0);
    EXPECT_STREQ(raw, "abcd");

    char mixed[8] = "x";
    EXPECT_EQ(utf8_appendfrom8(mixed, sizeof mixed, "\xE9\xE9\xE9"), 0);
    EXPECT_STREQ(mixed, "x\xC3\xA9\xC3\xA9\xC3\xA9");
    // The buffer is full after 1 + 3 * 2 + 1 = 8 bytes, so not even one letter fits.
    EXPECT_EQ(utf8_appendfrom16(mixed, sizeof mixed, u"a"), 1);
    const std::uint32_t s32[] = {0x20AC, 0};
    char more[5] = "a";
    EXPECT_EQ(utf8_appendfrom32(more, sizeof more, s32), 0);
    EXPECT_STREQ(more, "a\xE2\x82\xAC");
    char unterminated[3] = {'a', 'b', 'c'};
    // With no terminator within the size there is no end to append at, and the call refuses.
    EXPECT_EQ(utf8_appendfrom32(unterminated, sizeof unterminated, s32), 1);
}
