// The template file's bytes: header, fixed record part and strings, style
// blocks, code tables and colour rule, checked against bytes built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvrbytes.h"
#include "cvrformat.h"

namespace cvr = vad32qq::cvr;

namespace {

using cvrtest::bytes;

// Both data and pos are held by reference, so they must outlive the returned source, and the
// caller's pos shows how far reading has got. A request past the end yields the bytes that remain,
// then 0, which is how the readers meet the end of a file.
cvr::source frombuffer(const std::string& data, std::size_t& pos) {
    return [&data, &pos](void* out, std::size_t n) {
        const std::size_t k = std::min(n, data.size() - pos);
        std::memcpy(out, data.data() + pos, k);
        pos += k;
        return k;
    };
}

}  // namespace

TEST(CvrFormat, HeaderIsTwentySixBytes) {
    const std::string h = cvr::header(3);
    // 18 bytes of text, 2 of marker, a 4-byte version and a 2-byte count make the 26. The marker
    // is built with an explicit length because its second byte is NUL and would otherwise be
    // dropped.
    const std::string want = bytes{}.raw("CoverPage Template").raw(std::string("\x1A\0", 2)).u32(0x1003).u16(3).s;
    EXPECT_EQ(h, want);
    EXPECT_EQ(h.size(), 26u);
}

TEST(CvrFormat, RecordLayoutWithThreeStrings) {
    cvr::record r;
    r.field = 7;
    r.kind = cvr::kind_text;
    // A negative coordinate is stored as a 16-bit two's complement word: -5 becomes 65536 - 5 =
    // 0xFFFB, and must come back as -5 rather than 65531.
    r.x = -5;
    r.y = 300;
    r.width = 0;
    r.height = 40;
    r.rotation = 90;
    r.page = 2;
    r.shown = 0;
    // The stored length counts the terminating NUL, so "To" has length 3. The fixed part is ten
    // words (20 bytes) plus three groups of 4 reserved bytes and a length (18 bytes). The strings
    // follow from offset 38, which makes 107 bytes here.
    r.name = std::string("To\0", 3);
    r.style = std::string(60, 'S');
    r.text = std::string("Hello\0", 6);
    const std::string want = bytes{}
                                 .u16(7).u16(1).u16(0xFFFB).u16(300).u16(0).u16(40).u16(90).u16(0).u16(2).u16(0)
                                 .zeros(4).u16(3).zeros(4).u16(60).zeros(4).u16(6)
                                 .raw(std::string("To\0", 3)).raw(std::string(60, 'S')).raw(std::string("Hello\0", 6))
                                 .s;
    EXPECT_EQ(cvr::encode(r), want);

    std::size_t pos = 0;
    const auto in = frombuffer(want, pos);
    cvr::record back;
    ASSERT_TRUE(cvr::readrecord(in, back));
    EXPECT_EQ(back.x, -5);
    EXPECT_EQ(back.y, 300);
    EXPECT_EQ(back.page, 2);
    EXPECT_EQ(back.shown, 0);
    EXPECT_EQ(back.rotation, 90);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.style, r.style);
    EXPECT_EQ(back.text, r.text);
    // Encoding the record read back also covers the members not compared above, such as field,
    // kind, width and height.
    EXPECT_EQ(cvr::encode(back), want);
    EXPECT_FALSE(cvr::readrecord(in, back)) << "the end of the file ends the reading";
}

TEST(CvrFormat, ReservedFieldsAreIgnoredOnReading) {
    // Reserved words filled with garbage read like zeros; absent strings stay empty.
    std::string b = bytes{}.u16(0).u16(5).u16(1).u16(2).u16(3).u16(4).u16(0).u16(0xAAAA).u16(0).u16(1)
                        .u32(0xDEADBEEF).u16(0).u32(0xDEADBEEF).u16(10).u32(0xDEADBEEF).u16(0).zeros(10).s;
    std::size_t pos = 0;
    cvr::record r;
    ASSERT_TRUE(cvr::readrecord(frombuffer(b, pos), r));
    EXPECT_TRUE(r.name.empty());
    // The ten style bytes are zeros and still count: the length word sets a string's size, not a
    // terminator.
    EXPECT_EQ(r.style.size(), 10u);
    EXPECT_TRUE(r.text.empty());
}

TEST(CvrFormat, ShortRecordsEndTheReading) {
    cvr::record r;
    r.kind = cvr::kind_rectangle;
    // A one-byte name puts string 1 at offset 38 and the 10-byte line block at 39 to 48. Cut at 37
    // the fixed part lacks a byte, at 38 the name is missing, at 39 the style is missing, and at
    // 48 its last byte is.
    r.name = std::string("\0", 1);
    r.style = cvr::encode(cvr::lineblock{1, 0, cvr::white_value});
    const std::string whole = cvr::encode(r);
    // Cut inside the fixed part, inside string 1 and inside string 2.
    for (std::size_t cut : {std::size_t{0}, std::size_t{37}, std::size_t{38}, std::size_t{39}, whole.size() - 1}) {
        const std::string part = whole.substr(0, cut);
        std::size_t pos = 0;
        cvr::record out;
        EXPECT_FALSE(cvr::readrecord(frombuffer(part, pos), out)) << "cut at " << cut;
    }
    // A length far beyond the data reads what is there and stops.
    std::string huge = bytes{}.u16(0).u16(1).zeros(20).u16(0xFFFF).zeros(4).u16(0).zeros(4).u16(0).raw("abc").s;
    std::size_t pos = 0;
    cvr::record out;
    // The name claims 0xFFFF bytes but three follow the 38-byte fixed part, so the short read must
    // make the whole record fail.
    EXPECT_FALSE(cvr::readrecord(frombuffer(huge, pos), out));
}

TEST(CvrFormat, SignatureNeedsTwentyOneBytes) {
    const std::string sig("CoverPage Template\x1A\0", 20);
    EXPECT_FALSE(cvr::hassignature(sig));
    EXPECT_TRUE(cvr::hassignature(sig + "x"));
    std::string wrong = sig + "x";
    wrong[19] = 'x';
    // The NUL at index 19 is part of the signature, so changing it alone is enough for a refusal.
    EXPECT_FALSE(cvr::hassignature(wrong));
    EXPECT_FALSE(cvr::hassignature("coverpage template\x1A"));
}

TEST(CvrFormat, ColourRuleTakesTheFirstByteIntoBits16To23) {
    // The engine's quad: blue 0x11, green 0x22, red 0x33, reserved 0x44.
    const std::uint32_t quad = 0x44332211;
    EXPECT_EQ(cvr::colourvalue(quad), 0x00112233u);
    EXPECT_EQ(cvr::colourquad(0x00112233u), 0x00332211u);
    // Swapping the outer bytes is its own inverse on 24 bits: 0xABCDEF becomes 0xEFCDAB and then
    // 0xABCDEF again. The top byte is dropped both ways.
    EXPECT_EQ(cvr::colourvalue(cvr::colourquad(0x00ABCDEFu)), 0x00ABCDEFu);
}

TEST(CvrFormat, CodeTables) {
    struct row {
        const char* table;
        int value, code, readback;
    };
    // value written as code; code read back as readback.
    const row rows[] = {
        {"fit", 1, 4, 1}, {"fit", 2, 1, 2}, {"fit", 4, 2, 4}, {"fit", 8, 3, 8}, {"fit", 3, 0, 8},
        {"place", 0, 5, 0}, {"place", 1, 7, 1}, {"place", 2, 6, 2}, {"place", 5, 1, 5}, {"place", 6, 2, 6},
        {"place", 7, 4, 7}, {"place", 8, 3, 8}, {"place", 3, 0, 4}, {"place", 4, 0, 4},
        {"head", 2, 1, 2}, {"head", 3, 4, 3}, {"head", 4, 2, 4}, {"head", 5, 8, 5}, {"head", 7, 0, 1},
        {"dir", -3, 4, -3}, {"dir", 3, 8, 3}, {"dir", 12, 2, 12}, {"dir", -12, 1, -12}, {"dir", 5, 1, -12},
    };
    // Where readback differs from value, the value has no code of its own: fit 3 is written as 0,
    // which reads as 8.
    for (const row& r : rows) {
        const std::string t = r.table;
        int code = 0, back = 0;
        // The comma keeps both assignments under the one if, and the code must be computed before
        // it is read back.
        if (t == "fit") code = cvr::fitcode(r.value), back = cvr::fitmode(code);
        if (t == "place") code = cvr::placementcode(r.value), back = cvr::placement(code);
        if (t == "head") code = cvr::headcode(r.value), back = cvr::head(code);
        if (t == "dir") code = cvr::directioncode(r.value), back = cvr::direction(code);
        EXPECT_EQ(code, r.code) << t << " " << r.value;
        EXPECT_EQ(back, r.readback) << t << " " << r.value;
    }
    // Codes outside the tables.
    EXPECT_EQ(cvr::fitmode(9), 8);
    EXPECT_EQ(cvr::placement(0), 4);
    EXPECT_EQ(cvr::head(0), 1);
    EXPECT_EQ(cvr::direction(3), 3);
    // The defaults differ by way: an unknown direction such as 5 is written as code 1, which reads
    // as -12, while an unknown code reads as 3.
    EXPECT_EQ(cvr::direction(0), 3);
}

TEST(CvrFormat, StyleBlocks) {
    cvr::fontblock f;
    // The face fills a 40-byte field whose last byte stays NUL, so 39 of the 50 characters
    // survive. The whole block is 40 + 12 + 8 = 60 bytes.
    f.face = std::string(50, 'F');
    f.height = 33;
    f.width = 4;
    f.style = cvr::style_bold | cvr::style_underline;
    f.border = 2;
    f.alignment = 5;
    f.colour = 0x00010203;
    f.fill = 0x00FFFFFF;
    const std::string fb = cvr::encode(f);
    const std::string want = bytes{}.raw(std::string(39, 'F')).zeros(1).u16(33).u16(4).u16(6).u16(2).u16(0).u16(1)
                                 .u32(0x00010203).u32(0x00FFFFFF).s;
    EXPECT_EQ(fb, want) << "face cut to 39 bytes, alignment 5 written as 0";
    const cvr::fontblock fr = cvr::decodefont(fb);
    EXPECT_EQ(fr.face, std::string(39, 'F'));
    EXPECT_EQ(fr.height, 33);
    EXPECT_EQ(fr.style, 6);

    EXPECT_EQ(cvr::encode(cvr::bitmapblock{3}), bytes{}.u16(3).u16(0).u16(0).u16(1).s);
    EXPECT_EQ(cvr::encode(cvr::lineblock{2, 0x00112233, 0x00FFFFFF}),
              bytes{}.u16(2).u32(0x00112233).u32(0x00FFFFFF).s);
    // The fifth member is left out here, and its default is written as white.
    EXPECT_EQ(cvr::encode(cvr::arrowblock{4, 3, 8, 0x00ABCDEF}),
              bytes{}.u16(4).u16(3).u16(8).u32(0x00ABCDEF).u32(0x00FFFFFF).s);
    // This input stops after the first colour, 10 bytes instead of the 14 encode writes, and the
    // fields present must still decode.
    const cvr::arrowblock a = cvr::decodearrow(bytes{}.u16(4).u16(3).u16(8).u32(0x00ABCDEF).s);
    EXPECT_EQ(a.head, 4);
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.direction, 8);
    EXPECT_EQ(a.colour, 0x00ABCDEFu);
    // A block shorter than its kind's reads zeros for what is missing.
    EXPECT_EQ(cvr::decodeline("\x05").width, 5);
    // The single byte is the low half of the width, so the missing high half counts as zero and
    // gives 5.
    EXPECT_EQ(cvr::decodeline("\x05").colour, 0u);
}

TEST(CvrFormat, VersionAfterSignature) {
    const std::string tail = bytes{}.u32(0x1002).u16(99).s;
    std::size_t pos = 0;
    std::uint32_t v = 0;
    ASSERT_TRUE(cvr::readversion(frombuffer(tail, pos), v));
    EXPECT_EQ(v, 0x1002u);
    // The first read moved pos to the end of its data, so it must be reset before the next source
    // uses it.
    pos = 0;
    const std::string shorter = tail.substr(0, 5);
    // Five bytes hold the whole version but half of the count after it; readversion needs all six.
    EXPECT_FALSE(cvr::readversion(frombuffer(shorter, pos), v));
}
