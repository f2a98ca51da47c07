// Where a long page is cut: the pieces of at most `length` lines, cut
// preferably at the last change between white and dark lines before the
// limit, so that a dark run crossing the limit moves whole to the next piece
// (a dark run longer than a piece is cut at the limit).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace bxpages {

// A dark line has more than 5 black pixels (216 bytes, set bit white).
bool darkline(const std::uint8_t* line);
// All 216 bytes white.
bool whiteline(const std::uint8_t* line);

// The pieces [first, end) in order, for lines whose darkness is given; some
// may be empty (they are written as nothing).
std::vector<std::pair<std::uint32_t, std::uint32_t>> cutpieces(const std::vector<bool>& dark, std::uint32_t length);

// The white lines written before a piece of `piece` lines to fill it up to
// `length` (the rest go after it).
inline std::uint32_t fillbefore(std::uint32_t piece, std::uint32_t length) {
    const std::uint32_t filler = length - piece;
    return filler < piece ? filler / 2 : filler / 16;
}

}  // namespace bxpages
