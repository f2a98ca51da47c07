/*
 * Walks the clipped target rectangle, maps each pixel back to a span of source lines and columns
 * by integer division, and writes its bit from that span.
 */
#include "pagescale.h"

#include <algorithm>
#include <cstddef>

#include "t4decoder.h"

namespace bxpages {

void scalepage(const std::uint8_t* page, int lines, faxbitmap_s& t, int x, int y, int w, int h,
               bool blackonwhite) {
    if (!page || lines <= 0 || w <= 0 || h <= 0 || !t.bits) return;
    for (int ty = std::max(0, y); ty < std::min(t.height, y + h); ++ty) {
        const long sy0 = static_cast<long>(ty - y) * lines / h;
        long sy1 = static_cast<long>(ty - y + 1) * lines / h;
        // When enlarging, both ends can coincide; without one line the scan would be empty and the
        // pixel white.
        if (sy1 <= sy0 || !blackonwhite) sy1 = sy0 + 1;
        std::uint8_t* row = t.bits + static_cast<std::size_t>(ty) * t.stride;
        for (int tx = std::max(0, x); tx < std::min(t.width, x + w); ++tx) {
            const long sx0 = static_cast<long>(tx - x) * kFaxPixels / w;
            long sx1 = static_cast<long>(tx - x + 1) * kFaxPixels / w;
            if (sx1 <= sx0 || !blackonwhite) sx1 = sx0 + 1;
            bool white = true;
            for (long sy = sy0; sy < sy1 && white; ++sy) {
                const std::uint8_t* src = page + std::size_t(sy) * kFaxLineBytes;
                for (long sx = sx0; sx < sx1; ++sx)
                    if (!(src[sx >> 3] & (0x80 >> (sx & 7)))) {
                        white = false;
                        break;
                    }
            }
            std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (tx & 7));
            // Both colours are written, so earlier target content never shows through.
            if (white) row[tx >> 3] |= m;
            else row[tx >> 3] &= static_cast<std::uint8_t>(~m);
        }
    }
}

}  // namespace bxpages
