// The .cvr byte layout: header, records, style blocks and code tables.
#include "cvrformat.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "littleendian.h"

namespace vad32qq::cvr {

using bxpages::le16;
using bxpages::le32;
using bxpages::put16;
using bxpages::put32;

// Turns records and style blocks into the little-endian bytes of a template and back, and
// translates engine values into file codes. An encoder fills a zeroed buffer at fixed offsets, so
// bytes it does not set are written as 0; the style decoders read the same offsets and take
// missing bytes as 0. For a whole file the caller reads the signature, then calls readversion,
// then readrecord until it returns false. Nothing is kept between calls except the position of the
// source.
std::uint32_t colourvalue(std::uint32_t quad) {
    return (quad & 0xFFu) << 16 | (quad & 0xFF00u) | (quad >> 16 & 0xFFu);
}

// Swaps the outer two of the low three bytes, as colourvalue does, so applying both gives back the
// colour without its top byte: 0x00FFFF00 becomes 0x0000FFFF and then 0x00FFFF00 again.
std::uint32_t colourquad(std::uint32_t value) {
    return (value >> 16 & 0xFFu) | (value & 0xFF00u) | (value & 0xFFu) << 16;
}

// Angles are not normalised: -90 and 450 both give 0.
std::uint16_t rotationcode(int rotation) {
    return rotation == 90 || rotation == 180 || rotation == 270 ? static_cast<std::uint16_t>(rotation) : 0;
}

namespace {

// A code table: pairs (engine value, code) for the writer, the reader's
// fallback for codes outside it, and the writer's for values outside it.
template <typename V, std::size_t N>
struct table {
    std::pair<V, std::uint16_t> pairs[N];
    std::uint16_t unknownvalue;  // writer
    V unknowncode;               // reader
    // The first match wins, so each value and each code may stand only once in a table if a value
    // is to survive writing and reading.
    std::uint16_t code(V v) const {
        for (const auto& [value, c] : pairs)
            if (value == v) return c;
        return unknownvalue;
    }
    V value(std::uint16_t c) const {
        for (const auto& [value, code] : pairs)
            if (code == c) return value;
        return unknowncode;
    }
};

// fit 8 is also what any unknown code reads as; 8 -> 3 on writing.
constexpr table<std::uint16_t, 4> fits{{{1, 4}, {2, 1}, {4, 2}, {8, 3}}, 0, 8};
// Value 4 has no pair but still survives: it is written as 0, and code 0 reads as 4. Value 3 takes
// the same path and comes back as 4.
constexpr table<std::uint16_t, 7> placements{{{0, 5}, {1, 7}, {2, 6}, {5, 1}, {6, 2}, {7, 4}, {8, 3}}, 0, 4};
// Head 1 likewise relies on the two fallbacks, 1 to 0 and 0 back to 1.
constexpr table<std::uint16_t, 4> heads{{{2, 1}, {3, 4}, {4, 2}, {5, 8}}, 0, 1};

}  // namespace

std::uint16_t fitcode(std::uint16_t v) { return fits.code(v); }
std::uint16_t fitmode(std::uint16_t c) { return fits.value(c); }
std::uint16_t placementcode(std::uint16_t v) { return placements.code(v); }
std::uint16_t placement(std::uint16_t c) { return placements.value(c); }
std::uint16_t headcode(std::uint16_t v) { return heads.code(v); }
std::uint16_t head(std::uint16_t c) { return heads.value(c); }

// The direction table is not symmetric: 3 is written as 8 but every unknown
// code reads as 3; -12 and every unknown direction are written as 1.
std::uint16_t directioncode(std::int16_t d) {
    switch (d) {
    case -3: return 4;
    case 3: return 8;
    case 12: return 2;
    default: return 1;
    }
}

// The four known directions survive a round trip; 3 does so through the default, since its code 8
// has no case here.
std::int16_t direction(std::uint16_t c) {
    switch (c) {
    case 4: return -3;
    case 2: return 12;
    case 1: return -12;
    default: return 3;
    }
}

namespace {

// Stops at the end of the string, so a one-byte string holding 5 reads as 5 and an offset past the
// end reads as 0.
std::uint16_t at16(std::string_view s, std::size_t off) {
    std::uint8_t b[2] = {};
    for (std::size_t i = 0; i < 2 && off + i < s.size(); ++i) b[i] = static_cast<std::uint8_t>(s[off + i]);
    return le16(b);
}

std::uint32_t at32(std::string_view s, std::size_t off) {
    std::uint8_t b[4] = {};
    for (std::size_t i = 0; i < 4 && off + i < s.size(); ++i) b[i] = static_cast<std::uint8_t>(s[off + i]);
    return le32(b);
}

std::string bytes(const std::uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace

std::string encode(const fontblock& b) {
    std::uint8_t o[60] = {};
    // At most 39 bytes are copied into the 40-byte field, so it keeps a closing zero.
    std::memcpy(o, b.face.data(), std::min<std::size_t>(b.face.size(), 39));
    put16(o + 40, b.height);
    put16(o + 42, b.width);
    put16(o + 44, b.style);
    put16(o + 46, b.border);
    put16(o + 48, b.alignment >= 1 && b.alignment <= 3 ? b.alignment : 0);
    put16(o + 50, 1);
    put32(o + 52, b.colour);
    put32(o + 56, b.fill);
    return bytes(o, sizeof o);
}

std::string encode(const bitmapblock& b) {
    std::uint8_t o[8] = {};
    put16(o, b.code);
    put16(o + 6, 1);
    return bytes(o, sizeof o);
}

std::string encode(const lineblock& b) {
    std::uint8_t o[10] = {};
    put16(o, b.width);
    put32(o + 2, b.colour);
    put32(o + 6, b.fill);
    return bytes(o, sizeof o);
}

std::string encode(const arrowblock& b) {
    std::uint8_t o[14] = {};
    put16(o, b.head);
    put16(o + 2, b.width);
    put16(o + 4, b.direction);
    put32(o + 6, b.colour);
    // The arrow block has no fill member, so white goes in the fill's place; decodearrow does not
    // read it.
    put32(o + 10, white_value);
    return bytes(o, sizeof o);
}

fontblock decodefont(std::string_view s) {
    fontblock b;
    const std::string_view face = s.substr(0, std::min<std::size_t>(s.size(), 40));
    // Without a NUL, find returns npos and the whole of up to 40 bytes is the name.
    b.face = std::string(face.substr(0, std::min(face.find('\0'), face.size())));
    b.height = at16(s, 40);
    b.width = at16(s, 42);
    b.style = at16(s, 44);
    b.border = at16(s, 46);
    b.alignment = at16(s, 48);
    b.colour = at32(s, 52);
    b.fill = at32(s, 56);
    return b;
}

bitmapblock decodebitmap(std::string_view s) { return {at16(s, 0)}; }

lineblock decodeline(std::string_view s) { return {at16(s, 0), at32(s, 2), at32(s, 6)}; }

arrowblock decodearrow(std::string_view s) { return {at16(s, 0), at16(s, 2), at16(s, 4), at32(s, 6)}; }

std::string header(std::uint16_t count) {
    std::uint8_t o[header_size] = {};
    std::memcpy(o, signature.data(), signature.size());
    put32(o + 20, version_current);
    put16(o + 24, count);
    return bytes(o, sizeof o);
}

std::string encode(const record& r) {
    std::uint8_t o[fixed_size] = {};
    put16(o, r.field);
    put16(o + 2, r.kind);
    put16(o + 4, static_cast<std::uint16_t>(r.x));
    put16(o + 6, static_cast<std::uint16_t>(r.y));
    put16(o + 8, r.width);
    put16(o + 10, r.height);
    put16(o + 12, r.rotation);
    put16(o + 16, r.page);
    put16(o + 18, r.shown);
    // The same capped length goes into the fixed part and into the appends below; if they
    // differed, a reader would lose the start of the next string or record.
    const auto len = [](const std::string& s) { return static_cast<std::uint16_t>(std::min<std::size_t>(s.size(), 0xFFFF)); };
    put16(o + 24, len(r.name));
    put16(o + 30, len(r.style));
    put16(o + 36, len(r.text));
    std::string out = bytes(o, sizeof o);
    out.append(r.name, 0, len(r.name));
    out.append(r.style, 0, len(r.style));
    out.append(r.text, 0, len(r.text));
    return out;
}

bool readversion(const source& in, std::uint32_t& version) {
    // Takes the four bytes of the version and the two of the record count, which is dropped, so
    // the source then stands at the first record.
    std::uint8_t b[6];
    if (in(b, sizeof b) != sizeof b) return false;
    version = le32(b);
    return true;
}

bool readrecord(const source& in, record& out) {
    std::uint8_t b[fixed_size];
    if (in(b, sizeof b) != sizeof b) return false;
    // Filled locally and moved out only when complete, so a record cut short leaves out unchanged.
    record r;
    r.field = le16(b);
    r.kind = le16(b + 2);
    r.x = static_cast<std::int16_t>(le16(b + 4));
    r.y = static_cast<std::int16_t>(le16(b + 6));
    r.width = le16(b + 8);
    r.height = le16(b + 10);
    r.rotation = le16(b + 12);
    r.page = le16(b + 16);
    r.shown = le16(b + 18);
    for (auto [target, off] : {std::pair{&r.name, 24}, {&r.style, 30}, {&r.text, 36}}) {
        const std::size_t n = le16(b + off);
        target->resize(n);
        if (n && in(target->data(), n) != n) return false;
    }
    out = std::move(r);
    return true;
}

bool hassignature(std::string_view start) {
    return start.size() >= signature.size() + 1 && start.substr(0, signature.size()) == signature;
}

}  // namespace vad32qq::cvr
