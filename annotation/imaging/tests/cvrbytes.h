// Template bytes built by hand for the tests, independently of the codec.
#pragma once

#include <string>

namespace cvrtest {

// Builds template bytes by appending to one string, numbers low byte first, so u16(0x1234) adds 34
// 12. Each call returns the builder itself, which lets a layout be written as one chain in file
// order. The functions after it use such chains to give the header, a record and the line and
// arrow blocks as separate strings, which a test joins as it needs.
struct bytes {
    std::string s;
    bytes& u16(unsigned v) {
        s += char(v & 0xFF);
        s += char(v >> 8 & 0xFF);
        return *this;
    }
    bytes& u32(unsigned long v) {
        for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
        return *this;
    }
    bytes& raw(const std::string& t) {
        s += t;
        return *this;
    }
    bytes& zeros(std::size_t n) {
        s.append(n, '\0');
        return *this;
    }
};

inline std::string header(unsigned long version, unsigned count) {
    // The length 2 is given because a plain C string would end at the NUL and lose it.
    return bytes{}.raw("CoverPage Template").raw(std::string("\x1A\0", 2)).u32(version).u16(count).s;
}

// One record: the fixed part with the given values and the three strings.
inline std::string record(unsigned field, unsigned kind, int x, int y, unsigned w, unsigned h, unsigned rotation,
                          unsigned page, unsigned shown, const std::string& s1, const std::string& s2,
                          const std::string& s3) {
    // A negative position goes in as two's complement, x = -5 as FB FF. All three lengths precede
    // the strings, so no terminator is needed.
    return bytes{}
        .u16(field).u16(kind).u16(static_cast<unsigned>(x) & 0xFFFF).u16(static_cast<unsigned>(y) & 0xFFFF)
        .u16(w).u16(h).u16(rotation).u16(0).u16(page).u16(shown)
        .zeros(4).u16(static_cast<unsigned>(s1.size())).zeros(4).u16(static_cast<unsigned>(s2.size()))
        .zeros(4).u16(static_cast<unsigned>(s3.size()))
        .raw(s1).raw(s2).raw(s3)
        .s;
}

inline std::string lineblock(unsigned width, unsigned long colour, unsigned long fill) {
    return bytes{}.u16(width).u32(colour).u32(fill).s;
}

inline std::string arrowblock(unsigned head, unsigned width, unsigned direction, unsigned long colour) {
    return bytes{}.u16(head).u16(width).u16(direction).u32(colour).u32(0x00FFFFFF).s;
}

inline const std::string noname(1, '\0');

}  // namespace cvrtest
