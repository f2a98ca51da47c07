// Little-endian words in byte images, and fixed text fields copied with a
// terminator guaranteed on the way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qqlibs::bytes {

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <std::size_t N>
void putText(uint8_t* p, const char (&field)[N]) {
    std::memcpy(p, field, N);
}
// Copies a text field in and makes its last byte a terminator.
template <std::size_t N>
void getText(const uint8_t* p, char (&field)[N]) {
    std::memcpy(field, p, N);
    field[N - 1] = 0;
}

}  // namespace qqlibs::bytes
