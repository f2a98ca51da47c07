/*
 * Reads the tiled pages of a TIFF, one tile at a time, into a caller's one-bit rows or a new RGB32
 * image. Both readers take the tile geometry first, check the decoded size before they allocate
 * the tile buffer, and clip tiles that reach past the right or bottom edge. Colour pages go
 * through a lookup table, a direct copy or a two-sample conversion where the layout is a known
 * one, and otherwise through libtiff's RGBA conversion. A tile that can't be read is skipped, and
 * a reader fails for that reason only when no tile could be read.
 */
#include "tiffread.h"

#include <algorithm>
#include <cstring>

namespace ulvimaging {
namespace {

// The byte counts are libtiff's decoded sizes; rowbytes is also the step from one row to the next
// in a tile buffer.
struct tiling_s {
    std::uint32_t width = 0, length = 0;  // of a tile
    std::uint64_t rowbytes = 0, bytes = 0;
};

// The tile geometry; false when the directory has none.
bool tiling(TIFF* tif, tiling_s& t) {
    // A zero width or length has to be refused here: the readers' loops step by these values and
    // would never end.
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &t.width) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &t.length) ||
        t.width == 0 || t.length == 0)
        return false;
    t.rowbytes = TIFFTileRowSize64(tif);
    t.bytes = TIFFTileSize64(tif);
    return true;
}

// Whether a tile's decoded bytes fit the kit's bound and hold `length` rows
// of at least `bits` bits each.
bool rowsfit(const tiling_s& t, std::uint64_t bits) {
    // The bits are rounded up to whole bytes, so a row of 20 one-bit pixels needs 3 bytes.
    return t.bytes > 0 && t.bytes <= kMaxTileBytes && t.rowbytes >= (bits + 7) / 8 && t.rowbytes * t.length <= t.bytes;
}

// Samples are packed from the high bit down. With 4 bits and x = 3 the sample starts at bit 12, so
// it is byte 1 shifted by 0: the low half. This works only for sizes that never cross a byte,
// namely 1, 2, 4 and 8.
inline unsigned sample(const std::uint8_t* row, std::uint32_t x, int bits) {
    if (bits == 8) return row[x];
    const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
    return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

}  // namespace

// Notes whether the page is 8-bit grey, samples side by side, whose first extra sample is
// unassociated alpha. The photometric value starts as RGB, so a page without that tag doesn't
// qualify.
rgbapaper_c::rgbapaper_c(TIFF* tif) {
    std::uint16_t bps = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB, extra = 0;
    std::uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    straight_ = bps == 8 && planar == PLANARCONFIG_CONTIG &&
                (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &types) == 1 && extra >= 1 && types &&
                types[0] == EXTRASAMPLE_UNASSALPHA;
}

// An empty result means more than 8 bits a sample or no colour map; otherwise there is one colour
// for each possible sample value.
std::vector<QRgb> tiffpalette(TIFF* tif) {
    std::uint16_t bps = 1;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    if (bps < 1 || bps > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return {};
    const int n = 1 << bps;
    bool wide = false;
    // Maps should hold 16-bit values, but some hold 8-bit ones. One entry of 256 or more in any
    // channel makes the whole map 16-bit: 32768 then becomes 127, while in an 8-bit map 200 stays
    // 200.
    for (int i = 0; i < n; ++i) wide = wide || r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
    auto eight = [wide](std::uint16_t v) { return wide ? static_cast<int>(v * 255L / 65535L) : static_cast<int>(v); };
    std::vector<QRgb> colours(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) colours[static_cast<std::size_t>(i)] = qRgb(eight(r[i]), eight(g[i]), eight(b[i]));
    return colours;
}

// The caller's buffer must hold height rows of rowbytes each. Areas of tiles that fail to read
// keep what the caller put there, so it should be filled beforehand.
bool readtiledbits(TIFF* tif, int width, int height, bool invert, std::uint8_t* bits, std::size_t rowbytes) {
    tiling_s t;
    if (!tiling(tif, t) || !rowsfit(t, t.width)) return false;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(t.bytes));
    const std::uint8_t flip = invert ? 0xFF : 0;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    bool any = false;
    // The positions are 64-bit so that adding a tile size near the 32-bit limit can't wrap round
    // and restart the loop.
    for (std::uint64_t y0 = 0; y0 < h; y0 += t.length)
        for (std::uint64_t x0 = 0; x0 < w; x0 += t.width) {
            if (TIFFReadTile(tif, tile.data(), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0, 0) < 0)
                continue;
            any = true;
            const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.length, h - y0));
            // On a page 100 wide with tiles of 64, the second tile starts at 64 and gives 36
            // columns.
            const auto cols = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.width, w - x0));
            // Tiles are whole bytes across unless their width is not (a width
            // other than a multiple of 16 is not standard, but libtiff reads it).
            const std::uint32_t whole = (x0 & 7) == 0 ? cols / 8 : 0;
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* src = tile.data() + r * t.rowbytes;
                std::uint8_t* dst = bits + (y0 + r) * rowbytes;
                for (std::uint32_t i = 0; i < whole; ++i) dst[x0 / 8 + i] = static_cast<std::uint8_t>(src[i] ^ flip);
                // The remaining columns go bit by bit, so that neighbouring bits in a shared byte
                // survive. Of those 36 columns 4 bytes were copied whole, and columns 32 to 35 set
                // only the top four bits of byte 12.
                for (std::uint32_t x = whole * 8; x < cols; ++x) {
                    const std::uint64_t to = x0 + x;
                    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (to & 7));
                    // Comparing with invert does for one bit what the XOR with flip does for a
                    // byte.
                    if (static_cast<bool>((src[x >> 3] >> (7 - (x & 7))) & 1) != invert) dst[to >> 3] |= mask;
                    else dst[to >> 3] &= static_cast<std::uint8_t>(~mask);
                }
            }
        }
    return any;
}

// Gives a null image when the geometry, the tile size or the palette can't be used, when the image
// can't be made, or when no tile could be read.
QImage readtiledcolour(TIFF* tif, int width, int height) {
    tiling_s t;
    if (!tiling(tif, t)) return QImage();
    std::uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Read without a default: a page lacking this tag matches none of the layouts below and is
    // left to libtiff's conversion.
    const bool hasphotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull()) return img;
    // Tiles that can't be read stay white.
    img.fill(0xFFFFFFFFu);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    bool any = false;

    // One sample a pixel (grey or palette) of 1 to 8 bits, or 8-bit RGB.
    std::vector<QRgb> table;
    if (hasphotometric && spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8)) {
        const unsigned range = (1u << bps) - 1;
        if (photometric == PHOTOMETRIC_PALETTE) {
            // Without a usable colour map the table stays empty, and the page falls through to
            // libtiff's conversion.
            table = tiffpalette(tif);
        } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
            for (unsigned v = 0; v <= range; ++v) {
                const unsigned level = photometric == PHOTOMETRIC_MINISBLACK ? v : range - v;
                // Spreads the levels over 0 to 255: with 2 bits, value 1 becomes 85, or 170 when
                // zero is white.
                const int g = static_cast<int>(level * 255 / range);
                table.push_back(qRgb(g, g, g));
            }
        }
    }
    const bool rgb = hasphotometric && photometric == PHOTOMETRIC_RGB && spp == 3 && bps == 8 &&
                     planar == PLANARCONFIG_CONTIG;
    // Two samples side by side, the first 8-bit or 16-bit grey or an 8-bit
    // palette index: libtiff 4.5's RGBA tile reading misplaces the samples
    // of a tile cut by the page's right edge (past the cut it skips the
    // pixels' width, not their samples). Converted here as libtiff converts
    // them otherwise: 16-bit grey by its high byte, the second sample the
    // alpha of 8-bit grey when ExtraSamples says so (libtiff 4.5 reads none
    // of 16-bit grey and palette pages), laid over white paper.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool pair = hasphotometric && spp == 2 && planar == PLANARCONFIG_CONTIG &&
                      ((grey && (bps == 8 || bps == 16)) || (photometric == PHOTOMETRIC_PALETTE && bps == 8));
    std::uint16_t extra = 0;
    std::uint16_t* types = nullptr;
    const bool pairalpha = pair && grey && bps == 8 && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &types) == 1 &&
                           extra >= 1 && types &&
                           (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA);
    if (pair && photometric == PHOTOMETRIC_PALETTE) {
        table = tiffpalette(tif);
        // The index is a full byte, so a shorter table could be read past its end.
        if (table.size() < 256) return QImage();
    }
    const rgbapaper_c paper(tif);
    if (!table.empty() || rgb || pair) {
        // A row must hold every sample: 16 RGB pixels need 48 bytes.
        if (!rowsfit(t, static_cast<std::uint64_t>(t.width) * bps * spp)) return QImage();
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(t.bytes));
        for (std::uint64_t y0 = 0; y0 < h; y0 += t.length)
            for (std::uint64_t x0 = 0; x0 < w; x0 += t.width) {
                if (TIFFReadTile(tif, tile.data(), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0,
                                 0) < 0)
                    continue;
                any = true;
                const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.length, h - y0));
                const auto cols = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.width, w - x0));
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::uint8_t* src = tile.data() + r * t.rowbytes;
                    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y0 + r))) + x0;
                    if (rgb) {
                        for (std::uint32_t x = 0; x < cols; ++x) dst[x] = qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
                    } else if (pair) {
                        for (std::uint32_t x = 0; x < cols; ++x) {
                            const std::uint8_t* px = src + std::size_t(x) * 2 * (bps / 8);
                            if (photometric == PHOTOMETRIC_PALETTE) {
                                dst[x] = table[px[0]];
                                continue;
                            }
                            std::uint32_t g = px[0];
                            if (bps == 16) {
                                std::uint16_t wide;
                                // libtiff hands over 16-bit samples in the machine's byte order,
                                // so the high byte is found by shifting, not by position. The copy
                                // avoids reading through a misaligned pointer.
                                std::memcpy(&wide, px, 2);
                                g = wide >> 8u;
                            }
                            if (photometric == PHOTOMETRIC_MINISWHITE) g = 255u - g;
                            const std::uint32_t a = pairalpha ? px[1] : 255u;
                            // Grey 0x40 with alpha 0x80 packs to 0x80404040.
                            dst[x] = paper(g * 0x010101u | a << 24);  // as libtiff's RGBA pixel
                        }
                    } else
                        for (std::uint32_t x = 0; x < cols; ++x) dst[x] = table[sample(src, x, bps)];
                }
            }
        return any ? img : QImage();
    }

    // Everything else through libtiff's conversion, a tile at a time (its
    // pixels bottom row first), laid over white paper.
    const std::uint64_t pixels = static_cast<std::uint64_t>(t.width) * t.length;
    if (pixels * 4 > kMaxTileBytes) return QImage();
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(pixels));
    for (std::uint64_t y0 = 0; y0 < h; y0 += t.length)
        for (std::uint64_t x0 = 0; x0 < w; x0 += t.width) {
            // The last argument tells libtiff not to stop at the first decoding error.
            if (!TIFFReadRGBATileExt(tif, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), rgba.data(), 0))
                continue;
            any = true;
            const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.length, h - y0));
            const auto cols = static_cast<std::uint32_t>(std::min<std::uint64_t>(t.width, w - x0));
            for (std::uint32_t r = 0; r < rows; ++r) {
                // Counted from the full tile length even when the page's bottom cuts the tile,
                // since libtiff leaves the top row last in the buffer: with a length of 16, row 0
                // is buffer row 15.
                const std::uint32_t* src = rgba.data() + static_cast<std::size_t>(t.length - r - 1) * t.width;
                auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y0 + r))) + x0;
                for (std::uint32_t x = 0; x < cols; ++x) dst[x] = paper(src[x]);
            }
        }
    return any ? img : QImage();
}

}  // namespace ulvimaging
