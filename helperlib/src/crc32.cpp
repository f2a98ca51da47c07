/*
 * Computes a table-driven, bit-reflected 32-bit CRC. The constructor builds the table, update()
 * can take the data in pieces, and final() inverts the running value in place, so it is called
 * once, after the last piece.
 */
#include "ulvhlps/crc32.h"

namespace ulvhlps {

crc32_c::crc32_c() : crc32_c(0x04C11DB7u) {}

crc32_c::crc32_c(w32::DWORD polynomial) : polynomial_(polynomial) {
    for (w32::DWORD i = 0; i < 256; ++i) {
        w32::DWORD r = reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r << 1) ^ ((r & 0x80000000u) ? polynomial_ : 0);
        table_[i] = reflect(r, 32);
    }
}

void crc32_c::update(const void* data, std::size_t count) {
    if (!data) return;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) value_ = (value_ >> 8) ^ table_[(value_ ^ p[i]) & 0xFF];
}

w32::DWORD crc32_c::final() {
    value_ = ~value_;
    return value_;
}

// Bit i moves to bit n - 1 - i, so reflect(1, 8) gives 0x80.
w32::DWORD crc32_c::reflect(w32::DWORD value, int n) {
    if (n > 32) n = 32;
    w32::DWORD r = 0;
    for (int i = 0; i < n; ++i)
        if (value & (1u << i)) r |= 1u << (n - 1 - i);
    return r;
}

}  // namespace ulvhlps
