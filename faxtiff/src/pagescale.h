// Scaling a page of 216-byte lines (1728 pixels, set bit white) into a
// rectangle of a 1-bit image, clipped to the image.
#pragma once

#include <cstdint>

#include "faxtiff/bitimage.h"

namespace bxpages {

// blackonwhite: a target pixel is black when any source pixel it covers is
// black, so thin strokes survive shrinking; otherwise it takes the source
// pixel at the top-left of what it covers (nearest).
void scalepage(const std::uint8_t* page, int lines, faxbitmap_s& target, int x, int y, int w, int h,
               bool blackonwhite);

}  // namespace bxpages
