// TIFF page pixels that libtiff's scanline and whole-image RGBA reads do not
// give the kit: the colours of a page's palette, and tiled pages read a tile
// at a time through libtiff's tile interface (the memory of one tile beside
// the page).
#pragma once

#include <QImage>

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "paper.h"

namespace ulvimaging {

// Tiles whose decoded bytes (or RGBA pixels) would pass this are refused.
constexpr std::uint64_t kMaxTileBytes = 64ull << 20;

// The current directory's palette, one colour an index (2 to the bits per
// sample of them, at most 256), converted as libtiff's RGBA reader does: a
// map without a value of 256 or more is taken as 8-bit. Empty without one.
std::vector<QRgb> tiffpalette(TIFF* tif);

// The pixels of libtiff's RGBA reading of the current directory laid over
// white paper. libtiff premultiplies colours by alpha (an associated alpha
// is stored so), but for 8-bit grey with an unassociated alpha in
// contiguous samples, whose colours it gives as stored: those are
// premultiplied here as libtiff does others, rounded. Where libtiff reads no
// alpha (pages without one; 16-bit grey and palette pages, whose alpha
// libtiff 4.5 drops) every pixel is opaque and kept.
class rgbapaper_c {
public:
    explicit rgbapaper_c(TIFF* tif);
    QRgb operator()(std::uint32_t abgr) const {
        const unsigned a = TIFFGetA(abgr), r = TIFFGetR(abgr), g = TIFFGetG(abgr), b = TIFFGetB(abgr);
        if (a == 255) return qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
        if (!straight_) return overwhite(r, g, b, a);
        return overwhite((r * a + 127) / 255, (g * a + 127) / 255, (b * a + 127) / 255, a);
    }

private:
    bool straight_ = false;  // colours as stored, not premultiplied
};

// The current directory's tiled bilevel page (one sample of one bit) into
// `bits`: row y at bits + y * rowbytes, its (width + 7) / 8 bytes from the
// most significant bit, each file bit inverted when `invert`. Rows of a tile
// that cannot be read stay as they were; false when no tile could be read.
bool readtiledbits(TIFF* tif, int width, int height, bool invert, std::uint8_t* bits, std::size_t rowbytes);

// The current directory's tiled page as RGB32 (pixels of a tile that cannot
// be read stay white); a null image when no tile could be read or the page
// cannot be made. Grey, palette and RGB pages of whole-byte or smaller
// samples, and 8-bit grey or palette pages with a second sample (8-bit
// grey's alpha) or 16-bit grey with one, are converted here, others through
// libtiff's RGBA tile read; pages with alpha laid over white paper
// (rgbapaper_c).
QImage readtiledcolour(TIFF* tif, int width, int height);

}  // namespace ulvimaging
