// Bitmap: the in-memory BMP image, filled from a raster or a text band and
// saved as a BMP file or as TIFF pages through libtiff.
#include "faxtiff/bitmap.h"

#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>

#include "outputpath.h"
#include "textband.h"
#include "tiffquiet.h"
#include "w32/file.h"
#include "w32/text.h"

namespace {

// Stored low byte first, 0x4D42 puts the letters B and M at the start of the file.
constexpr std::uint16_t kBM = 0x4D42;

// Pixels per metre as dots per inch; whole values stay whole (204, 196, 98
// survive the round trip through pixels per metre).
float dotsperinch(std::int32_t permetre) {
    // An inch is 0.0254 m. 204 dpi is kept as 8031 pixels per metre, which comes back as 203.987
    // and snaps to 204. Rounding to a whole number per metre shifts the result by at most 0.0127
    // dpi, so the 0.02 tolerance covers it.
    const double dpi = permetre * 0.0254;
    const double whole = std::round(dpi);
    return static_cast<float>(std::fabs(dpi - whole) < 0.02 ? whole : dpi);
}

// Bytes in a BMP row, padded to a multiple of four. A 24-bit row of 3 pixels has 72 bits, rounds
// up to 96 and takes 12 bytes. The sum is done in 64 bits so that a wide row does not overflow
// before the division.
int bmpstride(int bitcount, int width) { return static_cast<int>(((static_cast<long long>(bitcount) * width + 31) & ~31LL) / 8); }

// The depths getrgb and setrgb understand. CropBitmap can change depth only between these; any
// other depth has to stay as it is.
bool convertible(int bitcount) { return bitcount == 1 || bitcount == 24 || bitcount == 32; }

// A pixel of a raster of 1, 24 or 32 bits as grey-or-colour components.
void getrgb(const faxraster_s& r, int x, int y, std::uint8_t rgb[3]) {
    // The cast comes before the multiplication, so the byte offset of a low row in a large raster
    // is not computed in int.
    const unsigned char* row = r.bits + static_cast<std::size_t>(y) * r.stride;
    if (r.bitcount == 1) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. A set bit
        // reads as white here, the reverse of the pixels CreateBitmap stores.
        const std::uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        rgb[0] = rgb[1] = rgb[2] = v;
    } else {
        // Colour pixels lie in memory as blue, green, red, so the components are picked in
        // reverse. The fourth byte of a 32-bit pixel is ignored.
        const unsigned char* p = row + static_cast<std::size_t>(x) * (r.bitcount / 8);
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
    }
}

void setrgb(faxraster_s& r, int x, int y, const std::uint8_t rgb[3]) {
    unsigned char* row = r.bits + static_cast<std::size_t>(y) * r.stride;
    if (r.bitcount == 1) {
        // White when the three components average at least 128. Mid grey 128, 128, 128 sums to 384
        // and is white; pure green sums to 255 and is black.
        const bool white = rgb[0] + rgb[1] + rgb[2] >= 3 * 128;
        // Only this pixel's bit is changed, as the other seven bits of the byte belong to its
        // neighbours.
        const auto m = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (white) row[x >> 3] |= m;
        else row[x >> 3] &= static_cast<std::uint8_t>(~m);
    } else {
        unsigned char* p = row + static_cast<std::size_t>(x) * (r.bitcount / 8);
        p[0] = rgb[2];
        p[1] = rgb[1];
        p[2] = rgb[0];
        if (r.bitcount == 32) p[3] = 0;
    }
}

// Checked before any pixel is touched. The stride may exceed the packed row but not fall short of
// it: a 1-bit row of 10 pixels needs 2 bytes. A negative stride fails the same test. That bits
// really holds height rows is left to the caller.
bool validraster(const faxraster_s* r) {
    return r && r->bits && r->width > 0 && r->height > 0 && r->bitcount > 0 &&
           r->stride >= (static_cast<long long>(r->bitcount) * r->width + 7) / 8;
}

}  // namespace

// ---- Bitmap ------------------------------------------------------------------

Bitmap::Bitmap() { InitMemory(true); }

// The output TIFF handle is not taken over: the destructor closes it, so two objects holding the
// same one would close it twice.
Bitmap::Bitmap(const Bitmap& other)
    : IBitmap(other),
      fileheader_(other.fileheader_),
      infoheader_(other.infoheader_),
      colours_(other.colours_),
      pixels_(other.pixels_),
      error_(other.error_),
      offset_(other.offset_) {}

// The target keeps its own open TIFF and receives only the image, the read offset and the error
// text. A page can therefore be assigned into a bitmap that is in the middle of a multi-page save.
Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        fileheader_ = other.fileheader_;
        infoheader_ = other.infoheader_;
        colours_ = other.colours_;
        pixels_ = other.pixels_;
        error_ = other.error_;
        offset_ = other.offset_;
    }
    return *this;
}

Bitmap::~Bitmap() { ClearMemory(true); }

// Gives back the storage of the table and pixels. With close set it also ends the TIFF being
// written; without it the file stays open for a following page.
void Bitmap::ClearMemory(bool close) {
    colours_.clear();
    colours_.shrink_to_fit();
    pixels_.clear();
    pixels_.shrink_to_fit();
    if (close && tifout_) {
        TIFFClose(tifout_);
        tifout_ = nullptr;
    }
}

// Resets the headers, buffers, offset and error text. With forget set the TIFF pointer is dropped
// without being closed, so ClearMemory(true) has to run first wherever a file may be open, or the
// handle leaks.
void Bitmap::InitMemory(bool forget) {
    fileheader_ = {};
    infoheader_ = {};
    colours_.clear();
    pixels_.clear();
    offset_ = 0;
    error_.clear();
    if (forget) tifout_ = nullptr;
}

// Length counts bytes, four to a colour, and may ask for just the first part of the table. It is
// held against both the header's colour count and the bytes really stored, since the two can
// disagree: two colours allow at most 8 bytes.
bool Bitmap::GetColourTable(unsigned char* buffer, unsigned int length) {
    if (colours_.empty() || !buffer || length > infoheader_.clrused * 4u || length > colours_.size()) return false;
    std::memcpy(buffer, colours_.data(), length);
    return true;
}

// Sets where ReadColourIndices reads next. The end of the pixels is itself refused, and a refused
// offset leaves the old one in place.
bool Bitmap::SetOffset(unsigned int offset) {
    if (offset >= infoheader_.sizeimage || offset >= pixels_.size()) return false;
    offset_ = offset;
    return true;
}

// Copies from the current offset and moves it on, so successive calls read on through the pixels.
// The sums are taken in 64 bits so that a large length cannot wrap round and pass the test. On
// failure neither the buffer nor the offset changes.
bool Bitmap::ReadColourIndices(char* buffer, unsigned int length) {
    if (!buffer || std::uint64_t(offset_) + length > infoheader_.sizeimage ||
        std::uint64_t(offset_) + length > pixels_.size())
        return false;
    std::memcpy(buffer, pixels_.data() + offset_, length);
    offset_ += length;
    return true;
}

// The bits must come from malloc or calloc, as CropBitmap's do. Clearing the pointer makes a
// second call harmless; the struct itself stays the caller's.
void Bitmap::ReleaseRaster(faxraster_s* raster) {
    if (!raster) return;
    std::free(raster->bits);
    raster->bits = nullptr;
}

// Nothing is scaled: each pixel keeps its position, a smaller size cuts off the right and bottom,
// a larger one adds area there. The depth may change between 1, 24 and 32 bits. On success the
// caller owns out->bits and frees them with ReleaseRaster; on failure out is not written.
bool Bitmap::CropBitmap(const faxraster_s* source, unsigned short bitcount, faxraster_s* out, int width,
                        int height) {
    if (!out || width < 1 || height < 1 || !validraster(source) ||
        !(bitcount == source->bitcount || (convertible(bitcount) && convertible(source->bitcount)))) {
        error_ = "Bitmap::ResizeBitmap():  Unable to create new bitmap.";
        return false;
    }
    // Rows are packed to whole bytes only; CreateBitmap adds the four-byte padding when it copies
    // them.
    faxraster_s r{width, height, bitcount, static_cast<int>((static_cast<long long>(bitcount) * width + 7) / 8),
                  nullptr};
    // The memory has to start zeroed, because the bit-by-bit branch below only sets bits and never
    // clears one.
    r.bits = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(r.stride), height));
    if (!r.bits) {
        error_ = "Bitmap::ResizeBitmap():  Unable to create new bitmap.";
        return false;
    }
    // Beyond the source the copy is white.
    const std::uint8_t white[3] = {255, 255, 255};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x < source->width && y < source->height;
            // An unchanged depth of whole bytes is copied as it stands. This also keeps the fourth
            // byte of a 32-bit pixel, which setrgb would set to zero.
            if (bitcount == source->bitcount && bitcount >= 8 && bitcount % 8 == 0 && inside) {
                const int b = bitcount / 8;
                std::memcpy(r.bits + std::size_t(y) * r.stride + std::size_t(x) * b,
                            source->bits + std::size_t(y) * source->stride + std::size_t(x) * b, b);
            } else if (inside && convertible(bitcount)) {
                // Taken when the depth changes, and for 1 bit to 1 bit. Going from colour to 1 bit
                // applies setrgb's threshold.
                std::uint8_t rgb[3];
                getrgb(*source, x, y, rgb);
                setrgb(r, x, y, rgb);
            } else if (convertible(bitcount)) {
                setrgb(r, x, y, white);
            } else if (inside && bitcount == source->bitcount) {
                // 4 or 16 bits: whole pixels copied bit by bit.
                for (int k = 0; k < bitcount; ++k) {
                    // One bit position serves both rasters, as depth and x are the same in each.
                    // At 4 bits, x = 3 and k = 1 give bit 13: byte 1, mask 0x04.
                    const long long sb = static_cast<long long>(x) * bitcount + k;
                    const unsigned char* s = source->bits + std::size_t(y) * source->stride + sb / 8;
                    unsigned char* d = r.bits + std::size_t(y) * r.stride + sb / 8;
                    if ((*s >> (7 - sb % 8)) & 1) *d |= static_cast<unsigned char>(0x80 >> (sb % 8));
                }
            }
        }
    }
    *out = r;
    return true;
}

// Builds the headers, table and pixels from a raster. A width or height below 1 means the source's
// own size. The old image and any open TIFF are gone even if the call then fails, and the source's
// bits must not lie in this object's own pixels, which are released first.
bool Bitmap::CreateBitmap(const faxraster_s* source, int width, int height) {
    ClearMemory(true);
    InitMemory(true);
    faxraster_s copy{};
    const faxraster_s* use = source;
    if (width >= 1 && height >= 1) {
        if (!validraster(source) || !CropBitmap(source, static_cast<unsigned short>(source->bitcount), &copy, width,
                                                height)) {
            // CropBitmap leaves its own message; a raster refused before it was called has left
            // none.
            if (error_.empty()) error_ = "Bitmap::ResizeBitmap():  Unable to create new bitmap.";
            error_ += "  Unable to resize bitmap.";
            return false;
        }
        use = &copy;
    }
    if (!validraster(use)) {
        error_ = "Bitmap::CreateBitmap():  GetDIBits() failed.";
        return false;
    }
    const int stride = bmpstride(use->bitcount, use->width);
    const std::uint32_t colours = use->bitcount == 1 ? 2 : 0;
    infoheader_.size = 40;
    infoheader_.width = use->width;
    infoheader_.height = use->height;
    infoheader_.planes = 1;
    infoheader_.bitcount = static_cast<std::uint16_t>(use->bitcount);
    infoheader_.sizeimage = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(use->height);
    infoheader_.clrused = colours;
    fileheader_.type = kBM;
    // The pixels follow 14 bytes of file header, 40 of info header and the table: offset 62 for 1
    // bit, 54 for a bitmap without a table.
    fileheader_.offbits = 14 + 40 + 4 * colours;
    fileheader_.size = infoheader_.sizeimage + fileheader_.offbits;
    // Zeroed first, so the padding bytes at the end of each row are zero in the saved file.
    pixels_.assign(infoheader_.sizeimage, 0);
    // BMP rows run bottom first; a 1-bit raster's set bit is white, a BMP's
    // set bit black.
    const int rowbytes = static_cast<int>((static_cast<long long>(use->bitcount) * use->width + 7) / 8);
    for (int y = 0; y < use->height; ++y) {
        const unsigned char* src = use->bits + std::size_t(y) * use->stride;
        // In a bitmap of 200 rows, raster row 0 lands in row 199.
        unsigned char* dst = pixels_.data() + std::size_t(use->height - 1 - y) * stride;
        std::memcpy(dst, src, rowbytes);
        if (use->bitcount == 1) {
            for (int i = 0; i < rowbytes; ++i) dst[i] = static_cast<unsigned char>(~dst[i]);
            // Inverting also turned the unused bits of the last byte, so they are cleared again.
            // For a width of 10 the mask's low byte is 0xC0, which keeps the two real pixels.
            if (use->width % 8) dst[rowbytes - 1] &= static_cast<unsigned char>(0xFF00 >> (use->width % 8));
        }
    }
    // Entries are blue, green, red, reserved: index 0 is white and index 1 black, matching the
    // inverted bits.
    if (use->bitcount == 1) colours_ = {255, 255, 255, 0, 0, 0, 0, 0};
    // Only the cropped copy is freed; a raster passed in remains the caller's.
    if (use == &copy) ReleaseRaster(&copy);
    return true;
}

// Draws the text as a 1-bit band, widens it if colour is asked for, and hands it to CreateBitmap.
// The two unnamed sizes have no effect. A failure before that last call leaves the previous image
// in place.
bool Bitmap::RenderText(const rendertext_s* text, unsigned long, unsigned long, unsigned short bitcount) {
    if (!convertible(bitcount)) {
        error_ = "Bitmap::RenderText() failed at ::CreateBitmap()";
        return false;
    }
    if (!text || !text->fontname) {
        error_ = "Bitmap::RenderText() failed at CreateFontA()";
        return false;
    }
    bxpages::textband_s band;
    switch (bxpages::rendertextband(w32::text::view(text->text), text->fontname, text->fontsize, text->alignment,
                                    500, band)) {
    case bxpages::bandresult::nosurface:
        error_ = "Bitmap::RenderText() failed at CreateCompatibleDC()";
        if (!band.why.empty()) error_ += ": " + band.why;
        return false;
    case bxpages::bandresult::nofont: error_ = "Bitmap::RenderText() failed at CreateFontA()"; return false;
    case bxpages::bandresult::toohigh: return false;
    case bxpages::bandresult::drawn: break;
    }
    // The raster only points into the band's own buffer, so it must not go to ReleaseRaster, and
    // the band has to outlive it.
    faxraster_s lines{bxpages::kBandWidth, bxpages::kBandLines, 1, bxpages::kBandWidth / 8, band.lines.data()};
    faxraster_s surface = lines;
    // Declared outside the branch because surface.bits points into it until CreateBitmap has
    // copied the pixels.
    std::vector<unsigned char> wide;
    if (bitcount != 1) {
        surface.bitcount = bitcount;
        surface.stride = bxpages::kBandWidth * bitcount / 8;
        wide.resize(std::size_t(surface.stride) * surface.height);
        surface.bits = wide.data();
        std::uint8_t rgb[3];
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) {
                getrgb(lines, x, y, rgb);
                setrgb(surface, x, y, rgb);
            }
    }
    // The band is the drawing surface's 200 lines at most: a taller text is
    // cut there rather than read past the surface.
    return CreateBitmap(&surface, bxpages::kBandWidth, std::min(band.height, bxpages::kBandLines));
}

bool Bitmap::Save(const char* path) {
    if (!path) {
        error_ = "Bitmap::Save():  Unable to create file.";
        return false;
    }
    // Built in a work file and put in place whole, so a failed save leaves
    // an earlier file as it was.
    bxpages::outputfile_c out(path);
    std::FILE* f = out.ok() ? std::fopen(out.workutf8().c_str(), "wb") : nullptr;
    if (!f) {
        error_ = "Bitmap::Save():  Unable to create file.";
        return false;
    }
    // Holds the first failure; the chain below stops there, and later steps do not replace the
    // message.
    const char* failure = nullptr;
    // The headers are written straight from memory, so the structs' layout must match the file's
    // byte for byte.
    if (std::fwrite(&fileheader_, 14, 1, f) != 1) failure = "Bitmap::Save():  Unable to write file header into file.";
    else if (infoheader_.size && std::fwrite(&infoheader_, std::min<std::size_t>(infoheader_.size, 40), 1, f) != 1)
        failure = "Bitmap::Save():  Unable to write info header into file.";
    else if (!colours_.empty() && std::fwrite(colours_.data(), colours_.size(), 1, f) != 1)
        failure = "Bitmap::Save():  Unable to write colours table into file.";
    else if (!pixels_.empty() && std::fwrite(pixels_.data(), pixels_.size(), 1, f) != 1)
        failure = "Bitmap::Save():  Unable to write colour indices into file.";
    // Closing flushes what stdio still holds, so a full disk may show only here. It has to come
    // before the commit, which must see a complete file.
    if (std::fclose(f) != 0 && !failure) failure = "Bitmap::Save():  Unable to write colour indices into file.";
    if (!failure && !out.commit()) failure = "Bitmap::Save():  Unable to create file.";
    if (failure) {
        error_ = failure;
        return false;
    }
    return true;
}

// Writes the bitmap as one TIFF page. A path starts a new file; null adds a page to the one
// already open. The file stays open after a success so that further pages can follow, and is
// completed when the handle is closed.
bool Bitmap::SaveAsTiff(const char* path, unsigned short compression) {
    bxpages::quietlibtiff();
    if (path) {
        // Closing completes the earlier output before its handle is replaced.
        if (tifout_) TIFFClose(tifout_);
        tifout_ = TIFFOpen(w32::text::ansiToUtf8(path).c_str(), "w");
        if (!tifout_) {
            error_ = std::string("Bitmap::SaveAsTiff():  Cannot open file ") + path + " for output";
            return false;
        }
    } else if (!tifout_) {
        return false;
    }
    // The size field of the info header tells the BMP kinds apart; fillings made by this class
    // have 40.
    if (infoheader_.size == 12) {
        error_ = "Bitmap::SaveAsTiff():  Bitmap type 'BMPT_OS21' is not supported.";
        return false;
    }
    if (infoheader_.size == 16 || infoheader_.size == 64) {
        error_ = "Bitmap::SaveAsTiff():  Bitmap type 'BMPT_OS22' is not supported.";
        return false;
    }
    const int bits = infoheader_.bitcount;
    // This also turns away an empty bitmap, whose bit count is 0.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error_ = "Bitmap::SaveAsTiff():  Cannot process BMP file with the given bit count";
        return false;
    }
    // A negative height marks rows stored top first; the page length is its absolute value.
    const std::uint32_t rows = static_cast<std::uint32_t>(std::abs(infoheader_.height));
    std::uint16_t samples = 1, sampleBits = static_cast<std::uint16_t>(bits);
    std::vector<std::uint16_t> red, green, blue;
    if (bits <= 8) {
        const unsigned full = 1u << bits;
        const unsigned n = infoheader_.clrused && infoheader_.clrused <= full ? infoheader_.clrused : full;
        std::vector<unsigned char> table(std::size_t(n) * 4);
        if (!GetColourTable(table.data(), n * 4)) {
            error_ = "Bitmap::SaveAsTiff():  Can't copy the colour table";
            return false;
        }
        // A TIFF colour map has an entry for every possible index, 16 at 4 bits, so those beyond
        // the bitmap's own colours stay black.
        red.assign(full, 0);
        green.assign(full, 0);
        blue.assign(full, 0);
        for (unsigned k = 0; k < n; ++k) {
            // Multiplying by 257 stretches 8 bits to the full 16-bit range: 255 becomes 65535. The
            // table is in blue, green, red order.
            red[k] = static_cast<std::uint16_t>(table[k * 4 + 2] * 257);
            green[k] = static_cast<std::uint16_t>(table[k * 4 + 1] * 257);
            blue[k] = static_cast<std::uint16_t>(table[k * 4] * 257);
        }
    } else {
        samples = 3;
        sampleBits = static_cast<std::uint16_t>(bits == 32 ? 8 : bits / 3);
    }
    // A 1-bit page is white-is-zero with its table white, black; palette
    // and colour pixels say so, so that readers show their colours.
    const std::uint16_t photometric = bits == 1   ? PHOTOMETRIC_MINISWHITE
                                      : bits <= 8 ? PHOTOMETRIC_PALETTE
                                                  : PHOTOMETRIC_RGB;
    // libtiff starts each page with fresh tags, so the whole set is given again for every page and
    // before its first scanline.
    TIFFSetField(tifout_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(infoheader_.width));
    TIFFSetField(tifout_, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tifout_, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tifout_, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tifout_, TIFFTAG_BITSPERSAMPLE, sampleBits);
    TIFFSetField(tifout_, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tifout_, TIFFTAG_PHOTOMETRIC, photometric);
    // The page is one single strip.
    TIFFSetField(tifout_, TIFFTAG_ROWSPERSTRIP, rows);
    // A page read from a TIFF file carries its resolution (pixels per
    // metre); any other bitmap is written at 204 x 196.
    float xres = 204.0f, yres = 196.0f;
    // Both directions must be known, or the default is used for both.
    if (infoheader_.xpelspermeter > 0 && infoheader_.ypelspermeter > 0) {
        xres = dotsperinch(infoheader_.xpelspermeter);
        yres = dotsperinch(infoheader_.ypelspermeter);
    }
    TIFFSetField(tifout_, TIFFTAG_XRESOLUTION, xres);
    TIFFSetField(tifout_, TIFFTAG_YRESOLUTION, yres);
    TIFFSetField(tifout_, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(RESUNIT_INCH));
    TIFFSetField(tifout_, TIFFTAG_SOFTWARE, "Ulv Brevonix");
    // This must follow BITSPERSAMPLE, from which libtiff works out how many entries to read from
    // each of the three arrays.
    if (!red.empty()) TIFFSetField(tifout_, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    TIFFSetField(tifout_, TIFFTAG_COMPRESSION, compression);
    if (infoheader_.compression != 0) return TIFFWriteDirectory(tifout_) == 1;

    // The same padding as bmpstride, in 64 bits: 1728 pixels at 1 bit give 219, cut down to 216
    // bytes.
    const std::uint64_t stride64 = ((std::uint64_t(infoheader_.width) * bits + 31) / 8) & ~std::uint64_t(3);
    if (infoheader_.width <= 0 || bits == 0 || stride64 > 0xFFFFFFFFu) {
        error_ = "Bitmap::SaveAsTiff():  Wrong image parameters; can't allocate space for scanline buffer";
        return false;
    }
    const auto stride = static_cast<std::uint32_t>(stride64);
    std::vector<char> line;
    try {
        line.resize(stride);
    } catch (const std::bad_alloc&) {
        error_ = "Bitmap::SaveAsTiff():  Can't allocate space for scanline buffer";
        return false;
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        // TIFF rows go out top first. With 200 rows stored bottom first, page row 0 is bitmap row
        // 199; a negative height needs no turning.
        const std::uint32_t row = infoheader_.height > 0 ? rows - 1 - i : i;
        // Seeking for every row is needed because reading moves the offset forward while the rows
        // are mostly taken backwards. Pixels shorter than the header claims are caught here or by
        // the read.
        if (!SetOffset(row * stride)) {
            error_ = "Bitmap::SaveAsTiff():  scanline : Seek error";
            return false;
        }
        if (!ReadColourIndices(line.data(), stride)) {
            error_ = "Bitmap::SaveAsTiff():  scanline : Read error";
            return false;
        }
        if (bits == 24) {
            // BMP stores blue first and TIFF red first. The loop may run into the row's padding,
            // which is not part of the scanline written.
            for (std::uint32_t p = 0; p + 2 < stride; p += 3) std::swap(line[p], line[p + 2]);
        } else if (bits == 32) {
            // Packs four bytes to three in place. The colours are saved first because at p = 0 the
            // red lands on the blue; after that q stays behind p, so no unread pixel is
            // overwritten.
            for (std::uint32_t p = 0, q = 0; p + 3 < stride; p += 4, q += 3) {
                const char b = line[p], g = line[p + 1], r = line[p + 2];
                line[q] = r;
                line[q + 1] = g;
                line[q + 2] = b;
            }
        }
        if (TIFFWriteScanline(tifout_, line.data(), i, 0) < 0) {
            error_ = "Bitmap::SaveAsTiff():  scanline : Write error";
            return false;
        }
    }
    // Writing the directory ends this page; whatever tags are set next belong to a new one.
    if (TIFFWriteDirectory(tifout_) != 1) {
        error_ = "Bitmap::SaveAsTiff():  scanline : Write error";
        return false;
    }
    return true;
}

// The next image has to be brought in without closing the output, for instance by assignment.
// Bitmap::CreateBitmap closes it, and this call then fails.
bool Bitmap::SaveAsTiff_NextPage(unsigned short compression) {
    if (!tifout_) {
        error_ = "Bitmap::SaveAsTiff_NextPage():  Cannot save bitmap as next TIFF page because you still haven't "
                 "called SaveAsTiff().";
        return false;
    }
    return SaveAsTiff(nullptr, compression);
}

// Prints the headers and colour table of a file on disk; the bitmap held by this object is neither
// used nor changed.
bool Bitmap::PrintBitmapInfo(const char* path) {
    if (!path) return false;
    const int fd = w32::files::openForReading(w32::text::ansiToUtf8(path));
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        // Once fdopen succeeds, fclose closes the descriptor too; only when it fails must it be
        // closed here.
        if (fd >= 0) close(fd);
        return false;
    }
    bmpfileheader_s fh{};
    bmpinfoheader_s ih{};
    bool ok = std::fread(&fh, 14, 1, f) == 1;
    if (ok) {
        std::printf("Type:      0x%x\n", fh.type);
        std::printf("Size:      %d\n", static_cast<int>(fh.size));
        std::printf("Reserved1: %d\n", fh.reserved1);
        std::printf("Reserved2: %d\n", fh.reserved2);
        std::printf("OffBits:   %d\n", static_cast<int>(fh.offbits));
        ok = std::fread(&ih, 40, 1, f) == 1;
    }
    if (ok) {
        std::printf("\n");
        std::printf("Size:        %d\n", static_cast<int>(ih.size));
        std::printf("Width:       %d\n", ih.width);
        std::printf("Height:      %d\n", ih.height);
        std::printf("Planes:      %d\n", ih.planes);
        std::printf("Bit Count:   %d\n", ih.bitcount);
        std::printf("Compression: %d\n", static_cast<int>(ih.compression));
        std::printf("Image Size:  %d\n", static_cast<int>(ih.sizeimage));
        std::printf("X Per Mtr:   %d\n", ih.xpelspermeter);
        std::printf("Y Per Mtr:   %d\n", ih.ypelspermeter);
        std::printf("Clr Used:    %d\n", static_cast<int>(ih.clrused));
        std::printf("Clr Imp:     %d\n", static_cast<int>(ih.clrimportant));
        // The count comes from the file and may be far too large, so the first short read ends the
        // loop and makes the result false.
        for (std::uint32_t k = 0; ok && k < ih.clrused; ++k) {
            unsigned char e[4];
            ok = std::fread(e, 4, 1, f) == 1;
            if (!ok) break;
            std::printf("\nColour No.%d:\n", static_cast<int>(k));
            std::printf("Blue:     %d\n", e[0]);
            std::printf("Green:    %d\n", e[1]);
            std::printf("Red:      %d\n", e[2]);
            std::printf("Reserved: %d\n", e[3]);
        }
    }
    std::fclose(f);
    std::fflush(stdout);
    return ok;
}

// The pointer holds only until error_ changes or the object goes away. A successful save does not
// clear the text, so it means something only after a call has returned false.
const char* Bitmap::GetErrorMsg() { return error_.c_str(); }
