#include "pcx.h"

#include <algorithm>
#include <cstddef>

namespace ulvimaging {

namespace {

void put16(std::string& out, std::size_t at, int value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// One line: a run of 2 to 63 equal bytes, or a byte with both top bits set,
// goes as a count byte (0xC0 | n) and the byte; other bytes stand alone.
void encodeline(std::string& out, const std::uint8_t* line, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t b = line[i];
        std::size_t run = 1;
        while (i + run < size && run < 63 && line[i + run] == b) ++run;
        if (run > 1 || b >= 0xC0) out += static_cast<char>(0xC0 | run);
        out += static_cast<char>(b);
        i += run;
    }
}

}  // namespace

std::string pcximage(int width, int height, const std::uint8_t* bits, int xdpi, int ydpi) {
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    // A line holds an even number of bytes.
    const std::size_t perline = (static_cast<std::size_t>(width) + 15) / 16 * 2;
    std::string out(128, '\0');
    out[0] = 0x0A;  // ZSoft
    out[1] = 5;     // version 3.0 and later
    out[2] = 1;     // run-length coded
    out[3] = 1;     // bits per pixel
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, xdpi);
    put16(out, 14, ydpi);
    // The header's palette: entry 0 black, entry 1 white.
    for (int c = 0; c < 3; ++c) out[16 + 3 + c] = static_cast<char>(0xFF);
    out[65] = 1;  // planes
    put16(out, 66, static_cast<int>(perline));
    put16(out, 68, 1);  // colour or black and white
    std::string line(perline, static_cast<char>(0xFF));
    const int spare = static_cast<int>(stride * 8) - width;  // bits after the last pixel: white
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
        for (std::size_t i = 0; i < stride; ++i) line[i] = static_cast<char>(~row[i]);
        if (spare > 0) line[stride - 1] = static_cast<char>(line[stride - 1] | ((1 << spare) - 1));
        encodeline(out, reinterpret_cast<const std::uint8_t*>(line.data()), perline);
    }
    return out;
}

}  // namespace ulvimaging
