// A bilevel page as a PCX image (ZSoft version 5): one plane of one bit,
// run-length coded line by line, a set bit white as PCX has it.
#pragma once

#include <cstdint>
#include <string>

namespace ulvimaging {

// `bits`: `height` rows of (width + 7) / 8 bytes, a set bit black, the most
// significant bit leftmost. Width and height are 1 to 65535 pixels.
std::string pcximage(int width, int height, const std::uint8_t* bits, int xdpi, int ydpi);

}  // namespace ulvimaging
