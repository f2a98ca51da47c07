/*
 * Tests a bit array at the edges of its range, where a write past the spare bit is dropped and a
 * read there gives 0.
 */
#include "ulvhlps/bitarray.h"

#include <gtest/gtest.h>

using ulvhlps::bitarray_c;

TEST(BitArray, EdgesOfTheRange) {
    bitarray_c bits(8);  // two bytes: bit 8 has room
    bits.set(0, 1);
    EXPECT_EQ(bits.get(0), 1);
    // Bit 0 is the top bit of its byte: 128. Bit 7 is the lowest, so both give 128 + 1 = 129.
    EXPECT_EQ(bits.data()[0], 128);
    bits.set(8, 1);
    EXPECT_EQ(bits.get(8), 1);
    EXPECT_EQ(bits.data()[1], 128);
    bits.set(9, 1);  // ignored
    EXPECT_EQ(bits.get(9), 0);
    bits.set(-1, 1);
    EXPECT_EQ(bits.get(-1), 0);
    bits.set(7, 5);
    EXPECT_EQ(bits.data()[0], 129);
    bits.set(0, 0);
    EXPECT_EQ(bits.data()[0], 1);
    bits.clearall();
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(bits.get(i), 0);
    bits.free();
    EXPECT_EQ(bits.get(0), 0);
    bits.set(0, 1);  // nothing to set
    EXPECT_EQ(bits.data(), nullptr);
}

TEST(BitArray, ZeroAndNegativeSizes) {
    bitarray_c zero(0);
    zero.set(0, 1);
    EXPECT_EQ(zero.get(0), 1);
    zero.set(1, 1);
    EXPECT_EQ(zero.get(1), 0);
    bitarray_c negative(-5);
    negative.set(0, 1);
    EXPECT_EQ(negative.get(0), 1);
}
