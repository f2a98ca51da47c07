// The modified Huffman line coder: the code tables, the encoder's exact
// output, the in-memory decoder, and round trips between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faxfiles.h"
#include "faxtiff/bxpages.h"
#include "memdecoder.h"
#include "t4encoder.h"
#include "t4tables.h"

using namespace bxpages;
using faxtest::Line;

namespace {

// The table holds each code left-aligned in 16 bits: the first bit sent is 0x8000, and bits past
// c.length are not part of the code.
std::string codebits(int black, int index) {
    const t4code_s& c = t4codes(black)[index];
    std::string s;
    for (int k = 0; k < c.length; ++k) s += (c.code & (0x8000 >> k)) ? '1' : '0';
    return s;
}

// The bit string of coded bytes taken least significant bit first.
std::string streambits(const std::uint8_t* p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) s += (p[i] >> k) & 1 ? '1' : '0';
    return s;
}

// Bytes of a bit string, first bit lowest, the last byte filled with 0.
std::vector<std::uint8_t> streambytes(std::string bits) {
    while (bits.size() % 8) bits += '0';
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (bits[i + k] == '1') b = static_cast<std::uint8_t>(b | (1 << k));
        data.push_back(b);
    }
    return data;
}

// Runs 0 to 63 have a terminating code at their own index, and one make-up code for each multiple
// of 64 follows. So 64 gives 64, 1728 gives 63 + 27 = 90 and 2560 gives 103. A remainder below 64
// is dropped here, so a run of 97 needs two entries, 64 and 33.
int index(int run) { return run < 64 ? run : 63 + run / 64; }

// The expected stream of runs (white first) with fill and EOL.
std::string expected(const std::vector<std::pair<int, int>>& codes) {
    std::string s;
    for (auto [black, idx] : codes) s += codebits(black, idx);
    while (s.size() % 8) s += '0';
    // The codes are filled to a byte boundary first, then the EOL takes two whole bytes, fifteen
    // zeros and a one. The next line therefore starts on a byte as well.
    return s + "0000000000000001";
}

}  // namespace

TEST(T4Tables, EachColourIsPrefixFreeWithTheEolAndTheRunsInOrder) {
    for (int black = 0; black < 2; ++black) {
        std::vector<std::string> all;
        for (int i = 0; i < kCodesPerColour; ++i) {
            all.push_back(codebits(black, i));
            EXPECT_EQ(t4codes(black)[i].run, i < 64 ? i : (i - 63) * 64) << i;
        }
        // The EOL joins the set because a decoder must tell it from a run code by its leading
        // bits, just as it tells the codes from each other.
        all.push_back("000000000001");
        for (std::size_t a = 0; a < all.size(); ++a)
            for (std::size_t b = 0; b < all.size(); ++b)
                if (a != b) EXPECT_NE(all[b].rfind(all[a], 0), 0u) << black << ": " << all[a] << " / " << all[b];
    }
    // 0x4D is 01001101, which read backwards is 10110010 or 0xB2. The loop after it checks that
    // reversing twice gives the byte back.
    EXPECT_EQ(kBitReverse[0x01], 0x80);
    EXPECT_EQ(kBitReverse[0x4D], 0xB2);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(kBitReverse[kBitReverse[i]], i);
}

TEST(EncodeLine, WhiteLineBytesInBothBitOrders) {
    Line white = faxtest::whiteline();
    // In the second case the white make-up code 1728 (010011011) and the white terminating code 0
    // (00110101) make 17 bits. Seven fill bits complete 4D 9A 80, and the EOL adds 00 01. The
    // first case is the same five bytes, each with its bits reversed.
    struct Case {
        int lsbfirst;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{1, {0xB2, 0x59, 0x01, 0x00, 0x80}}, {0, {0x4D, 0x9A, 0x80, 0x00, 0x01}}};
    for (const auto& c : cases) {
        std::uint8_t out[64];
        // The size goes in as the room in the buffer and comes back as the bytes written, so it
        // has to be set again before each call.
        int size = sizeof out;
        ASSERT_EQ(EncodeLine(0, out, &size, white.data(), 216, c.lsbfirst), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + size), c.bytes) << c.lsbfirst;
    }
    // Too small: -1 and the size stays.
    std::uint8_t small[3];
    int size = 3;
    EXPECT_EQ(EncodeLine(0, small, &size, white.data(), 216, 1), -1);
    EXPECT_EQ(size, 3);
}

TEST(T4LineEncoder, RunsMakeUpAndExtendedCodes) {
    struct Case {
        const char* name;
        Line line;
        std::vector<std::pair<int, int>> codes;  // {black, table index}
    };
    Line black(216, 0x00);
    // 4,000 is more than the largest make-up code covers, so the run is split as 2560 + 1408 + 32,
    // with the terminating code last.
    Line wide(500, 0xFF);  // 4,000 white pixels
    Line mixed = faxtest::blackruns({{0, 3}, {100, 1900}});
    std::vector<Case> cases = {
        {"all black", black, {{0, 0}, {1, index(1728)}, {1, 0}}},
        {"4000 white", wide, {{0, 103}, {0, index(1408)}, {0, 32}}},
        {"starts black", mixed,
         {{0, 0}, {1, 3}, {0, index(64)}, {0, 33}, {1, index(1792)}, {1, 8}, {0, 0}}},
    };
    // 1800 black after 97 white: make-up 1792 from the extended codes.
    cases[2].codes = {{0, 0}, {1, 3}, {0, index(64)}, {0, 97 - 64}, {1, index(1792)}, {1, 8}};
    // The last run (white, 1728 - 1900 < 0) is absent: 1900 > 1728 ends inside.
    mixed = faxtest::blackruns({{0, 3}, {100, 1728}});
    cases[2].line = mixed;
    // After 3 black and 97 white pixels the black run is 1728 - 100 = 1628 pixels, coded as 1600 +
    // 28. It reaches the end of the line, so no closing white run of 0 is expected.
    cases[2].codes = {{0, 0}, {1, 3}, {0, index(64)}, {0, 97 - 64}, {1, index(1600)}, {1, 28}};
    for (const auto& c : cases) {
        std::uint8_t out[2048];
        // The last two arguments are the minimum number of bytes before the EOL and whether to
        // write the EOL at all. The output is low bit first, which is why streambits() can read it
        // directly.
        int n = T4LineEncoder(c.line.data(), static_cast<int>(c.line.size()), out, sizeof out, 0, 1);
        ASSERT_GT(n, 0) << c.name;
        EXPECT_EQ(streambits(out, n), expected(c.codes)) << c.name;
    }
}

TEST(T4LineEncoder, MinimumBytesAreZeroFillBeforeTheEol) {
    Line white = faxtest::whiteline();
    std::uint8_t out[64];
    int n = T4LineEncoder(white.data(), 216, out, sizeof out, 10, 1);
    // Three bytes of codes are filled up to the minimum of 10, and the EOL adds two, which makes
    // 12.
    ASSERT_EQ(n, 12);
    for (int i = 3; i < 10; ++i) EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[10], 0x00);
    EXPECT_EQ(out[11], 0x80);
    EXPECT_EQ(T4LineEncoder(white.data(), 216, out, 11, 10, 1), 0);  // no room for the EOL
    // Without the EOL and without a minimum, the 17 bits of codes are left in three bytes.
    EXPECT_EQ(T4LineEncoder(white.data(), 216, out, sizeof out, 0, 0), 3);
}

TEST(MemoryDecoder, RoundTripsEncodedLinesInBothBitOrders) {
    auto page = faxtest::randompage(300, 7);
    page.push_back(Line(216, 0x00));
    // Its 1,728 runs are one pixel each: 864 pairs of a 3-bit black and a 6-bit white code take
    // 972 bytes, more than four times the raw 216 but still within the 2,048 of the buffer.
    page.push_back(Line(216, 0x55));  // alternating pixels, the worst case
    for (int lsbfirst = 0; lsbfirst < 2; ++lsbfirst) {
        std::vector<std::uint8_t> stream;
        for (const auto& l : page) {
            std::uint8_t out[2048];
            int size = sizeof out;
            ASSERT_EQ(EncodeLine(0, out, &size, l.data(), 216, lsbfirst), 0);
            stream.insert(stream.end(), out, out + size);
        }
        // One reader goes through all the lines in turn, so a line that ends a bit too early or
        // too late spoils the ones after it.
        memlinereader_s r(stream.data(), stream.size(), lsbfirst);
        for (std::size_t i = 0; i < page.size(); ++i) {
            std::uint8_t line[216];
            ASSERT_EQ(r.readline(line, 216), 216) << i;
            EXPECT_EQ(Line(line, line + 216), page[i]) << "line " << i << " lsbfirst " << lsbfirst;
            EXPECT_EQ(r.lastpixels(), 1728);
        }
        std::uint8_t line[216];
        EXPECT_EQ(r.readline(line, 216), 0);  // the data ends
    }
}

TEST(MemoryDecoder, ShortAndLongLinesAndInvalidCodes) {
    struct Case {
        const char* name;
        int pixels;        // a white line of this many pixels, coded
        std::string tail;  // bits appended after the runs
        int result;
        int lastpixels;
    };
    const std::string eol = "000000000001";
    // A readable line gives 216 bytes whatever its coded length: a short one is filled with white,
    // a long one is clipped, and lastpixels() still tells the coded count. The refused tail
    // 00000001000 is T.4's extended make-up code for 1792, which this decoder does not take. With
    // no tail, streambytes() adds just seven zeros after the 17 bits, and no EOL can be found.
    const Case cases[] = {
        {"1700 pixels", 1700, eol, 216, 1700},
        {"1800 pixels", 1800, eol, 216, 1800},
        {"eight zeros and a one end the line", 1728, "000000001", 216, 1728},
        {"seven zeros and a one are refused", 1728, "00000001000", 0, 1728},
        {"data ends before the EOL", 1728, "", 0, 1728},
    };
    for (const auto& c : cases) {
        // runs: white c.pixels, then black 0 (a terminating code ends it).
        std::string bits;
        int run = c.pixels;
        while (run > 1728) bits += codebits(0, index(1728)), run -= 1728;  // no extended codes
        // 1,700 becomes 1664 + 36. 1,800 has already lost 1728 in the loop above, and the 72 left
        // become 64 + 8. A run of exactly 1,728 skips that loop and is coded here, followed by the
        // code for 0.
        if (run > 63) bits += codebits(0, 63 + run / 64), run %= 64;
        bits += codebits(0, run);
        bits += c.tail;
        std::vector<std::uint8_t> data = streambytes(bits);
        memlinereader_s r(data.data(), data.size(), 1);
        std::uint8_t line[216];
        // A pattern that is neither black nor white shows up any byte the reader does not write.
        std::memset(line, 0x5A, sizeof line);
        EXPECT_EQ(r.readline(line, 216), c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(Line(line, line + 216), faxtest::whiteline()) << c.name;
            EXPECT_EQ(r.lastpixels(), c.lastpixels) << c.name;
        }
    }
}

TEST(MemoryDecoder, BlackTailOfAShortLineIsWhitened) {
    // 1000 white, 700 black, EOL: pixels 1700..1727 come out white.
    Line l = faxtest::blackruns({{1000, 1700}});
    // Coded by hand: 1,000 white, 700 black, then the EOL.
    std::string bits = codebits(0, index(960)) + codebits(0, 40) + codebits(1, index(640)) + codebits(1, 60) +
                       "000000000001";
    std::vector<std::uint8_t> data = streambytes(bits);
    memlinereader_s r(data.data(), data.size(), 1);
    std::uint8_t line[216];
    ASSERT_EQ(r.readline(line, 216), 216);
    EXPECT_EQ(Line(line, line + 216), l);
    // The 28 white pixels added at the end, 1700 to 1727, are not counted; the value is the sum of
    // the coded runs, 1000 + 700.
    EXPECT_EQ(r.lastpixels(), 1700);
}
