// The cover-page template file (.cvr) as bytes: the 26-byte header, the
// records (a 38-byte fixed part and three byte strings), the style blocks
// of each kind, the code tables of fit modes, placements, arrow heads and
// directions, and the colour rule. Nothing here knows the annotation
// engine; cvrsession.cpp maps records to objects and back.
//
// All integers are little-endian. A reader never trusts the file: string
// lengths are u16 (at most 65,535 bytes each), a short record or string
// ends the reading as the end of the file does, and at most max_records
// records are taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vad32qq::cvr {

// "CoverPage Template", 0x1A, 0x00.
inline constexpr std::string_view signature{"CoverPage Template\x1A\0", 20};
inline constexpr std::size_t header_size = 26;
inline constexpr std::size_t fixed_size = 38;
inline constexpr std::uint32_t version_current = 0x1003;  // records carry their page
inline constexpr std::size_t max_records = 65535;

enum kind : std::uint16_t {
    kind_text = 1,
    kind_bitmap = 2,
    kind_arrow = 4,
    kind_rectangle = 5,
    kind_highlight = 6,
    kind_circle = 7,
};

// Codes of the template calls.
inline constexpr int err_readonly = -1;   // readable, not writable, no copy made
inline constexpr int err_notemplate = -2; // missing, short, no signature, cannot open
inline constexpr int err_create = -5;     // the file cannot be created
inline constexpr int err_copy = -8;       // the temporary copy could not be made
inline constexpr int err_kind = -9;       // a record of an unknown kind
inline constexpr int err_memory = -30;

struct record {
    std::uint16_t field = 0;  // template field number, 0 for a plain annotation
    std::uint16_t kind = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
    std::uint16_t rotation = 0;
    std::uint16_t page = 0;
    std::uint16_t shown = 1;  // offset 18: 0 when the object's view mode is 1
    // The strings as stored (string 1 and 3 with their NUL where written);
    // empty means absent (length 0).
    std::string name, style, text;
};

// The colour rule of the file: the first three bytes of a colour as the
// engine holds it (an RGB quad: blue, green, red, reserved) become bits
// 16-23, 8-15 and 0-7, so the value is the colour's COLORREF 0x00BBGGRR
// with blue from the first byte. The reverse splits a value the same way
// (the fourth byte becomes 0).
std::uint32_t colourvalue(std::uint32_t quad);
std::uint32_t colourquad(std::uint32_t value);

// Rotation as written: 0, 90, 180 or 270, any other value 0.
std::uint16_t rotationcode(int rotation);

// Code tables (writer: engine value -> code; reader: code -> engine value).
std::uint16_t fitcode(std::uint16_t fitmode);
std::uint16_t fitmode(std::uint16_t code);
std::uint16_t placementcode(std::uint16_t placement);
std::uint16_t placement(std::uint16_t code);
std::uint16_t headcode(std::uint16_t head);
std::uint16_t head(std::uint16_t code);
std::uint16_t directioncode(std::int16_t direction);
std::int16_t direction(std::uint16_t code);

// Style blocks (string 2).
struct fontblock {  // kind 1, 60 bytes
    std::string face;          // at most 39 bytes are kept
    std::uint16_t height = 0;  // ascent plus internal leading, pixels
    std::uint16_t width = 0;   // lfWidth
    std::uint16_t style = 0;   // 1 italic, 2 bold, 4 underline
    std::uint16_t border = 0;
    std::uint16_t alignment = 0;  // 1, 2, 3, else 0
    std::uint32_t colour = 0, fill = 0;  // colour values
};
inline constexpr std::uint16_t style_italic = 1, style_bold = 2, style_underline = 4;
struct bitmapblock {  // kind 2, 8 bytes
    std::uint16_t code = 0;
};
struct lineblock {  // kinds 5, 6, 7, 10 bytes
    std::uint16_t width = 0;
    std::uint32_t colour = 0, fill = 0;
};
struct arrowblock {  // kind 4, 14 bytes
    std::uint16_t head = 0, width = 0, direction = 0;
    std::uint32_t colour = 0;
};
inline constexpr std::uint32_t white_value = 0x00FFFFFF;

std::string encode(const fontblock& b);
std::string encode(const bitmapblock& b);
std::string encode(const lineblock& b);
std::string encode(const arrowblock& b);
// Decoders read what the string holds; missing bytes count as zero.
fontblock decodefont(std::string_view s);
bitmapblock decodebitmap(std::string_view s);
lineblock decodeline(std::string_view s);
arrowblock decodearrow(std::string_view s);

// A whole file in memory.
std::string header(std::uint16_t count);
std::string encode(const record& r);

// Reading from a byte source (a file, a buffer): `read` fills up to n
// bytes and returns how many it gave.
using source = std::function<std::size_t(void* buffer, std::size_t n)>;
// The version after the signature (the signature itself already read), or
// false when the 6 bytes are not there.
bool readversion(const source& in, std::uint32_t& version);
// The next record: true with a record, false at the end (a short fixed part
// or string ends the file, as a reader of the format does).
bool readrecord(const source& in, record& out);
// The first 20 bytes of a buffer are the signature and the buffer holds at
// least 21 bytes.
bool hassignature(std::string_view start);

}  // namespace vad32qq::cvr
