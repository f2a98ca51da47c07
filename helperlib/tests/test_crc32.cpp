/*
 * Checks the checksum against known results, in one piece and in parts; a calculation runs from
 * reset through update calls to final.
 */
#include "ulvhlps/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

using ulvhlps::crc32_c;

TEST(Crc32, KnownValues) {
    struct Case {
        const char* data;
        w32::DWORD crc;
    } cases[] = {{"123456789", 0xCBF43926u}, {"", 0u}, {"a", 0xE8B7BE43u},
                 {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    crc32_c crc;
    for (const auto& c : cases) {
        // One object serves all cases, so without this each would continue from the previous
        // result.
        crc.reset();
        crc.update(c.data, std::strlen(c.data));
        EXPECT_EQ(crc.final(), c.crc) << c.data;
    }
    EXPECT_EQ(crc.getpolynomial(), 0x04C11DB7u);
}

TEST(Crc32, PartsGiveTheWholeAndFinalInverts) {
    const char* data = "123456789";
    crc32_c crc;
    crc.reset();
    crc.update(data, 4);
    // Null data adds nothing, even with a length of 3.
    crc.update(nullptr, 3);
    crc.update(data + 4, 5);
    EXPECT_EQ(crc.final(), 0xCBF43926u);
    EXPECT_EQ(crc.getvalue(), 0xCBF43926u);
    // final inverts the stored value in place, so a second call gives the complement.
    EXPECT_EQ(crc.final(), ~0xCBF43926u);
}

TEST(Crc32, OtherPolynomialAndReflect) {
    // CRC-32C (Castagnoli) from its normal-form polynomial.
    crc32_c c(0x1EDC6F41u);
    c.reset();
    c.update("123456789", 9);
    EXPECT_EQ(c.final(), 0xE3069283u);
    EXPECT_EQ(crc32_c::reflect(0x1u, 8), 0x80u);
    EXPECT_EQ(crc32_c::reflect(0xF01u, 4), 0x8u);  // higher bits dropped
    EXPECT_EQ(crc32_c::reflect(0x1u, 32), 0x80000000u);
    EXPECT_EQ(crc32_c::reflect(0x12345678u, 0), 0u);
}
