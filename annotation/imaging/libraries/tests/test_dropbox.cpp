// The drop box of a library item: the two layouts' byte images and what a
// reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qqlibs/dropbox.h"

namespace {

// The images store 16-bit values with the low byte first, which this spells out byte by byte so
// that it does not depend on the machine.
uint16_t at16(const uint8_t* p, std::size_t at) { return uint16_t(p[at] | p[at + 1] << 8); }
const char* textAt(const uint8_t* p, std::size_t at) { return reinterpret_cast<const char*>(p + at); }

TEST(DropBox, StampImageAndBack) {
    drop_box_props box{};
    box.stamp.size = 344;
    box.stamp.kind = qqlibs::kDropBoxStamp;
    std::strcpy(box.stamp.path, "/home/u/stamps/paid.bmp");
    box.stamp.width = 200;
    box.stamp.height = 100;
    std::strcpy(box.stamp.description, "Paid");
    uint8_t image[816];
    // The buffer has room for the larger layout and is filled with a marker, so that a write past
    // the 344 bytes of a stamp shows.
    std::memset(image, 0xEE, sizeof image);
    ASSERT_EQ(qqlibs::writeDropBox(box, image, sizeof image), 344u);
    EXPECT_EQ(at16(image, 0), 344);
    EXPECT_EQ(at16(image, 2), 1);
    EXPECT_STREQ(textAt(image, 4), "/home/u/stamps/paid.bmp");
    EXPECT_EQ(at16(image, 260), 200);
    EXPECT_EQ(at16(image, 262), 100);
    EXPECT_STREQ(textAt(image, 264), "Paid");
    EXPECT_EQ(image[344], 0xEE);  // nothing past the block

    // Not initialised, so the comparison holds only if the reader sets every byte of the stamp,
    // including those behind the end of each text.
    drop_box_props back;
    ASSERT_TRUE(qqlibs::readDropBox(image, 344, back));
    EXPECT_EQ(std::memcmp(&back.stamp, &box.stamp, sizeof box.stamp), 0);
}

TEST(DropBox, FieldImageAndBack) {
    drop_box_props box{};
    // This layout carries both a text and a bitmap text, and each has to come back from its own
    // offset.
    drop_box_field& f = box.field;
    f.size = 816;
    f.kind = qqlibs::kDropBoxField;
    f.bitmap = 1;
    f.number = 12;
    std::strcpy(f.name, "Logo");
    f.width = 150;
    f.height = 60;
    std::strcpy(f.text, "text");
    std::strcpy(f.bitmapText, "[bitmap]");
    f.justification = 'F';
    f.pointSize = 11;
    std::strcpy(f.faceName, "Arial");
    uint8_t image[816];
    ASSERT_EQ(qqlibs::writeDropBox(box, image, sizeof image), 816u);
    EXPECT_EQ(at16(image, 4), 1);
    EXPECT_EQ(at16(image, 6), 12);
    EXPECT_STREQ(textAt(image, 8), "Logo");
    EXPECT_EQ(at16(image, 264), 150);
    EXPECT_EQ(at16(image, 266), 60);
    EXPECT_STREQ(textAt(image, 268), "text");
    EXPECT_STREQ(textAt(image, 524), "[bitmap]");
    EXPECT_EQ(at16(image, 780), 'F');
    EXPECT_EQ(at16(image, 782), 11);
    EXPECT_STREQ(textAt(image, 784), "Arial");

    drop_box_props back;
    ASSERT_TRUE(qqlibs::readDropBox(image, sizeof image, back));
    // Compares the whole object, which was zeroed before it was filled, so bytes behind the texts
    // count too.
    EXPECT_EQ(std::memcmp(&back, &box, sizeof box), 0);
}

TEST(DropBox, ReaderRefusesOtherSizesAndShortData) {
    // No text in this data has a closing zero, so the lengths checked below show that the reader
    // puts one in the last place of each field.
    std::vector<uint8_t> image(816, 'x');
    drop_box_props box;
    image[0] = 0x30;  // 816
    image[1] = 0x03;
    // One byte less than the size announced in the data is refused.
    EXPECT_FALSE(qqlibs::readDropBox(image.data(), 815, box));
    ASSERT_TRUE(qqlibs::readDropBox(image.data(), 816, box));
    EXPECT_EQ(std::strlen(box.field.name), 255u);  // texts end in a zero
    EXPECT_EQ(std::strlen(box.field.faceName), 31u);
    image[0] = 0x58;  // 344
    image[1] = 0x01;
    // The buffer is the same, but the size word now selects the stamp layout, and 343 bytes are
    // one too few for it.
    EXPECT_FALSE(qqlibs::readDropBox(image.data(), 343, box));
    EXPECT_TRUE(qqlibs::readDropBox(image.data(), 344, box));
    EXPECT_EQ(std::strlen(box.stamp.description), 79u);
    // Only 344 and 816 are accepted, so their neighbours are tried, and also a value that is -816
    // when taken as a signed 16-bit number.
    for (uint16_t size : {0, 343, 345, 815, 817, 0xFCD0 /* -816 */}) {
        image[0] = uint8_t(size);
        image[1] = uint8_t(size >> 8);
        EXPECT_FALSE(qqlibs::readDropBox(image.data(), image.size(), box)) << size;
    }
    drop_box_props bad{};
    // A size that belongs to neither layout writes nothing and returns 0.
    bad.head.size = 100;
    EXPECT_EQ(qqlibs::writeDropBox(bad, image.data(), image.size()), 0u);
    bad.head.size = 816;
    // The size is valid now, but the 500 bytes offered cannot hold 816.
    EXPECT_EQ(qqlibs::writeDropBox(bad, image.data(), 500), 0u);
}

}  // namespace
