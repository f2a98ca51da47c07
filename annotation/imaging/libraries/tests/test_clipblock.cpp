// The annotation clipboard block: sizes of hand-made blocks, round trips of
// every type, and faulty blocks that must give nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "qqlibs/clipblock.h"

namespace clip = qqlibs::clip;

namespace {

// Reads a 32-bit value, low byte first. Each byte is widened before the shift, as a plain byte
// would become a signed int and the shift by 24 could reach its sign bit.
uint32_t word(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Stores the low byte first: 527, which is 0x20F, becomes 0F 02 00 00.
void setWord(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Builds a sample object whose base fields are mostly non-zero, so that a field lost or moved on
// the way shows up. The view mode is 2 on purpose, because encoding writes it as 0.
clip::ClipObject object(uint16_t type, int32_t left = 10, std::string text = {}) {
    clip::ClipObject o;
    o.base.hObject = 0x10000 + type;
    o.base.type = type;
    o.base.page = 2;
    o.base.left = left;
    o.base.top = -20;
    o.base.right = left + 300;
    o.base.bottom = 400;
    o.base.colour = 0x00FF0000;
    o.base.opaque = 1;
    o.base.viewMode = 2;
    std::strcpy(o.base.field.name, "Name");
    o.base.field.number = 7;
    o.base.field.kind = 3;
    // The type record has 364 bytes for a bitmap, 104 for a note and 32 for the other types.
    const std::size_t size = type == ANN_TYPE_BITMAP ? 364 : type == ANN_TYPE_POSTIT ? 104 : 32;
    o.typeRecord.assign(size, 0);
    // The pattern depends on position and type, so shifted or exchanged records do not compare
    // equal.
    for (std::size_t i = 2; i < size; ++i) o.typeRecord[i] = uint8_t(i * 7 + type);
    // The first two bytes hold the record's own size, low byte first: 364 is 0x16C and gives 6C
    // 01.
    o.typeRecord[0] = uint8_t(size);
    o.typeRecord[1] = uint8_t(size >> 8);
    if (type == ANN_TYPE_POSTIT) {
        o.text = text;
        // These two bytes hold the text length, which encoding fills in; they start at 0 so that
        // the test sees it done.
        o.typeRecord[86] = o.typeRecord[87] = 0;
    }
    return o;
}

TEST(ClipBlock, OneRectangleIs210Bytes) {
    const std::vector<uint8_t> b = clip::encode({object(ANN_TYPE_RECT)});
    // A block without objects has 98 bytes; the length word adds 4, the base record 76 and the
    // type record 32, which makes 210.
    ASSERT_EQ(b.size(), 210u);
    EXPECT_EQ(word(b, 0), uint32_t(::getpid()));
    EXPECT_EQ(word(b, 4), 1u);
    // The size word is 10 less than the whole block, here 210 - 10.
    EXPECT_EQ(word(b, 8), 200u);
    // The length word counts the base and type records but not itself: 76 + 32 = 108.
    EXPECT_EQ(word(b, 12), 108u);
    EXPECT_EQ(word(b, 16), 0x10002u);           // the object handle
    EXPECT_EQ(b[16 + 30] | b[16 + 31] << 8, 0);  // view mode written as 0
    EXPECT_EQ(word(b, 16 + 12), uint32_t(-20));
    // The only record ends at 12 + 4 + 108 = 124, and the remaining 86 bytes must be zero.
    for (std::size_t i = 124; i < 210; ++i) EXPECT_EQ(b[i], 0) << i;  // spare bytes
    EXPECT_TRUE(clip::isOwnBlock(b.data(), b.size()));
}

TEST(ClipBlock, ANoteOfTwoCharacters) {
    const std::vector<uint8_t> b = clip::encode({object(ANN_TYPE_POSTIT, 10, "ab")});
    // 76 for the base, 104 for the type record, 2 characters and their closing zero give 183. The
    // size word is then 88 + 4 + 183 = 275, and the block has 10 bytes more.
    EXPECT_EQ(word(b, 12), 183u);
    EXPECT_EQ(word(b, 8), 275u);
    ASSERT_EQ(b.size(), 285u);
    // The type record follows the 12-byte header, the 4-byte length word and the 76-byte base, so
    // it starts at 92.
    const std::size_t type = 12 + 4 + 76;
    EXPECT_EQ(b[type] | b[type + 1] << 8, 110);     // size word 108 + t
    EXPECT_EQ(b[type + 86] | b[type + 87] << 8, 2);  // text length
    // The length 3 is given explicitly, because the comparison has to include the closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[type + 104]), 3), std::string("ab\0", 3));

    const clip::Decoded d = clip::decode(b.data(), b.size());
    ASSERT_EQ(d.error, clip::DecodeError::None);
    ASSERT_EQ(d.block.objects.size(), 1u);
    EXPECT_EQ(d.block.objects[0].text, "ab");
}

TEST(ClipBlock, EveryTypeComesBackAsItWent) {
    // The left edge differs in each object, so a change of order would be noticed. The last note
    // has an empty text.
    std::vector<clip::ClipObject> in = {object(ANN_TYPE_RECT, 1),   object(ANN_TYPE_HILITE, 2),
                                        object(ANN_TYPE_WHITEOUT, 3), object(ANN_TYPE_CIRCLE, 4),
                                        object(ANN_TYPE_ARROW, 5),  object(ANN_TYPE_BITMAP, 6),
                                        object(ANN_TYPE_POSTIT, 7, "line one\nline two"),
                                        object(ANN_TYPE_POSTIT, 8, "")};
    const std::vector<uint8_t> b = clip::encode(in);
    const clip::Decoded d = clip::decode(b.data(), b.size());
    ASSERT_EQ(d.error, clip::DecodeError::None);
    EXPECT_EQ(d.block.module, uint32_t(::getpid()));
    ASSERT_EQ(d.block.objects.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& got = d.block.objects[i];
        // The expected object is the input with the changes that encoding makes: view mode 0 and,
        // for notes, the size word and text length.
        clip::ClipObject want = in[i];
        want.base.viewMode = 0;
        if (want.base.type == ANN_TYPE_POSTIT) {
            const auto t = want.text.size();
            want.typeRecord[0] = uint8_t(108 + t);
            want.typeRecord[1] = uint8_t((108 + t) >> 8);
            // The low byte is enough here: the longer text has 17 characters, which gives a length
            // of 17 and a size word of 125.
            want.typeRecord[86] = uint8_t(t);
        }
        EXPECT_EQ(std::memcmp(&got.base, &want.base, sizeof want.base), 0);
        EXPECT_EQ(got.typeRecord, want.typeRecord);
        EXPECT_EQ(got.text, want.text);
    }
}

TEST(ClipBlock, EncodeRefusesWhatTheBlockCannotCarry) {
    // Type 8 is not one that the block carries, so the result is empty.
    EXPECT_TRUE(clip::encode({object(8)}).empty());
    clip::ClipObject shortRecord = object(ANN_TYPE_CIRCLE);
    shortRecord.typeRecord.resize(30);
    // One bad object makes the whole block empty, although the rectangle before it is valid. The
    // circle's record has 30 bytes where 32 are needed.
    EXPECT_TRUE(clip::encode({object(ANN_TYPE_RECT), shortRecord}).empty());
    EXPECT_EQ(clip::encode({}).size(), 98u);  // S = 88
}

TEST(ClipBlock, RecordsOfOtherTypesAreSkipped) {
    std::vector<uint8_t> b = clip::encode({object(ANN_TYPE_RECT), object(ANN_TYPE_CIRCLE)});
    // The first base record starts at 16 and its type lies 4 bytes further in, at 20.
    b[12 + 4 + 4] = 8;  // the rectangle's type becomes one no view pastes
    const clip::Decoded d = clip::decode(b.data(), b.size());
    ASSERT_EQ(d.error, clip::DecodeError::None);
    // An unknown type is counted and not treated as an error. Its length word still leads to the
    // circle after it.
    EXPECT_EQ(d.skipped, 1u);
    ASSERT_EQ(d.block.objects.size(), 1u);
    EXPECT_EQ(d.block.objects[0].base.type, ANN_TYPE_CIRCLE);
}

TEST(ClipBlock, FaultyBlocksGiveNothing) {
    const std::vector<uint8_t> good =
        clip::encode({object(ANN_TYPE_RECT), object(ANN_TYPE_POSTIT, 10, "abc"), object(ANN_TYPE_BITMAP)});
    // The rectangle's record starts at 12 with its length word, so the note's begins at 124.
    const std::size_t second = 12 + 4 + 108;         // the note's length word
    const std::size_t noteType = second + 4 + 76;    // its type record
    // The note takes 4 bytes for its length word, 76 + 104 + 1 = 181 for its records and closing
    // zero, and 3 for the text, so the stamp begins at 312.
    const std::size_t third = second + 4 + 181 + 3;  // the stamp's length word
    using E = clip::DecodeError;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        E error;
    };
    // Every edit starts from a fresh copy of the good block, so one case cannot affect another.
    auto edit = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // Each row has one fault and the error it must give. For "L past S" the stamp's contents start
    // at 316 and its length becomes 440 + 87 = 527, so it would end at 843, one byte past the
    // 842-byte block. With the count set to 2 the stamp is left over, and the records no longer
    // add up to the size word.
    const Case cases[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 11), E::Short},
        {"S + 10 beyond the data", std::vector<uint8_t>(good.begin(), good.end() - 1), E::Short},
        {"S below 88", edit([](auto& b) { setWord(b, 8, 87); }), E::Short},
        {"n = 1000", edit([](auto& b) { setWord(b, 4, 1000); }), E::Count},
        {"one record more than there is", edit([](auto& b) { setWord(b, 4, 4); }), E::RecordBounds},
        {"L past S", edit([&](auto& b) { setWord(b, third, 440 + 87); }), E::RecordBounds},
        {"L below a base record", edit([](auto& b) { setWord(b, 12, 75); }), E::RecordBounds},
        {"rectangle L 109", edit([&](auto& b) { setWord(b, 12, 109); }), E::RecordLength},
        {"stamp L 108", edit([&](auto& b) { setWord(b, third, 108); }), E::RecordLength},
        {"note text longer than L", edit([&](auto& b) { b[noteType + 86] = 4; }), E::NoteText},
        {"note text without its zero", edit([&](auto& b) { b[noteType + 104 + 3] = 'x'; }), E::NoteText},
        {"records short of S", edit([](auto& b) { setWord(b, 4, 2); }), E::SizeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const clip::Decoded d = clip::decode(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(d.error, c.error);
        // Objects decoded before the fault was met must not be handed out either.
        EXPECT_TRUE(d.block.objects.empty());
    }
    // The unedited block decodes, so the errors above come from the edits alone.
    EXPECT_EQ(clip::decode(good.data(), good.size()).error, E::None);
    EXPECT_EQ(clip::decode(nullptr, 0).error, E::Short);
}

TEST(ClipBlock, OnlyBlocksOfThisProcessAreOwn) {
    std::vector<uint8_t> b = clip::encode({object(ANN_TYPE_ARROW)});
    // The first word is the process id of the writer, and one more than this process's id makes
    // the block foreign.
    setWord(b, 0, uint32_t(::getpid()) + 1);
    EXPECT_FALSE(clip::isOwnBlock(b.data(), b.size()));
    // Three bytes cannot hold the 4-byte id, so such data is never taken as own.
    EXPECT_FALSE(clip::isOwnBlock(b.data(), 3));
    EXPECT_STREQ(clip::kMimeType, "application/x-zar-annotation-clipboard-format-32");
}

}  // namespace
