// The modified Huffman line encoder: one packed line (pixels from the most
// significant bit, set bit white) to coded bytes, least significant bit
// first (TIFF FillOrder 2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bxpages {

// Codes `linebytes` bytes of pixels into out (outsize bytes): the runs, zero
// fill to a byte boundary, zero bytes up to `minbytes`, then with `eol` the
// byte-aligned EOL (0x00 0x80). Result: the coded length, 0 when out is too
// small.
int T4LineEncoder(const std::uint8_t* line, int linebytes, std::uint8_t* out, int outsize, int minbytes, int eol);

}  // namespace bxpages
