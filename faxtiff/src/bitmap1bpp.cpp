// Bitmap_1bpp: 1-bit bitmaps read from TIFF pages, scaled, and laid over one
// another; PixelsBuffer, the pixel cursor of the scaling.
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "faxtiff/bitmap.h"
#include "tiffquiet.h"
#include "tiffread.h"

namespace {

long stride1(long width) { return (width + 31) / 32 * 4; }

// libtiff's RGBA reading premultiplies colours by alpha (an associated
// alpha is stored so), but gives those of 8-bit grey with an unassociated
// alpha in contiguous samples as stored: true for such a page.
bool straightalpha(TIFF* tif) {
    std::uint16_t bps = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB, extra = 0;
    std::uint16_t* types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    return bps == 8 && planar == PLANARCONFIG_CONTIG &&
           (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
           TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &types) == 1 && extra >= 1 && types &&
           types[0] == EXTRASAMPLE_UNASSALPHA;
}

// A pixel of libtiff's RGBA raster is black when, laid over white paper,
// its luma (Rec. 601) is below half. Colours premultiplied by alpha (those
// `straight` as stored are premultiplied here as libtiff does others,
// rounded), the paper adds 255 - alpha to each: a transparent pixel is
// white.
bool dark(std::uint32_t p, bool straight) {
    const std::uint32_t a = TIFFGetA(p);
    std::uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
    if (straight && a < 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return 299 * r + 587 * g + 114 * b + 1000 * (255 - a) < 128000;
}

// libtiff's RGBA reading of the page, bottom row first, as
// TIFFReadRGBAImage reads it (stopping at an error), into a raster `across`
// pixels wide (at least the page's width): the image is read as that wide.
bool readrgba(TIFF* tif, std::uint32_t across, std::uint32_t height, std::uint32_t* raster) {
    char message[1024] = "";
    TIFFRGBAImage img;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 1, message)) return false;
    img.req_orientation = ORIENTATION_BOTLEFT;
    img.width = across;
    const bool ok = img.height == height && TIFFRGBAImageGet(&img, raster, across, height) == 1;
    TIFFRGBAImageEnd(&img);
    return ok;
}

}  // namespace

// ---- PixelsBuffer ----------------------------------------------------------

PixelsBuffer::PixelsBuffer(int width, int height, unsigned char* data)
    : width_(width), height_(height), stride_(static_cast<int>(stride1(width))), data_(data) {}

int PixelsBuffer::GetValue(long x, long y) const {
    if (y < 0 || y >= height_) throw std::runtime_error("PixelsBuffer::GetValue():  y must be within [0, height).");
    if (x < 0 || x >= width_) throw std::runtime_error("PixelsBuffer::GetValue():  x must be within [0, width).");
    return (data_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

void PixelsBuffer::Append(int value) {
    if (row_ >= height_) throw std::runtime_error("PixelsBuffer::Append():  rowNumber >= height.");
    unsigned char* row = data_ + static_cast<std::size_t>(row_) * stride_;
    // The first byte is cleared by the first write, not at construction: a
    // cursor that only reads (the source of a scaling) leaves its data whole.
    if (row_ == 0 && byte_ == 0 && written_ == 0) row[0] = 0;
    if (value) row[byte_] |= static_cast<unsigned char>(1 << bit_);
    --bit_;
    ++written_;
    if (written_ == width_) {
        for (int i = byte_ + 1; i < stride_; ++i) row[i] = 0;
        ++row_;
        written_ = 0;
        byte_ = 0;
        bit_ = 7;
        if (row_ < height_) data_[static_cast<std::size_t>(row_) * stride_] = 0;
    } else if (bit_ < 0) {
        bit_ = 7;
        ++byte_;
        row[byte_] = 0;
    }
}

// ---- Bitmap_1bpp -----------------------------------------------------------

Bitmap_1bpp::Bitmap_1bpp() = default;

Bitmap_1bpp::Bitmap_1bpp(const Bitmap_1bpp& other) : IBitmap(other), IBitmap1bpp(other), Bitmap(other) {}

Bitmap_1bpp& Bitmap_1bpp::operator=(const Bitmap_1bpp& other) {
    Bitmap::operator=(other);
    return *this;
}

Bitmap_1bpp::~Bitmap_1bpp() {
    if (tifin_) TIFFClose(tifin_);
}

void Bitmap_1bpp::fillheaders(long width, long height) {
    const long stride = stride1(width);
    infoheader_.size = 40;
    infoheader_.width = static_cast<std::int32_t>(width);
    infoheader_.height = static_cast<std::int32_t>(height);
    infoheader_.planes = 1;
    infoheader_.bitcount = BPP;
    infoheader_.compression = 0;
    infoheader_.sizeimage = static_cast<std::uint32_t>(stride * height);
    infoheader_.clrused = 2;
    infoheader_.xpelspermeter = infoheader_.ypelspermeter = 0;
    fileheader_.type = 0x4D42;
    fileheader_.offbits = 62;
    fileheader_.size = infoheader_.sizeimage + 62;
    colours_ = {255, 255, 255, 0, 0, 0, 0, 0};
}

bool Bitmap_1bpp::CreateBitmap(long width, long height, unsigned char* bits) {
    ClearMemory(true);
    InitMemory(true);
    if (!bits || width < 1 || height < 1 || stride1(width) * height > 0x7FFFFFFF) return false;
    fillheaders(width, height);
    pixels_.assign(bits, bits + infoheader_.sizeimage);
    return true;
}

bool Bitmap_1bpp::CreateBitmapFromTiff(const char* path) {
    bxpages::quietlibtiff();
    if (path) {
        if (tifin_) TIFFClose(tifin_);
        tifin_ = bxpages::opentiffread(path);
        if (!tifin_) {
            error_ = std::string("Bitmap_1bpp::CreateBitmapFromTiff():  Can't open ") + path + " for reading";
            return false;
        }
    } else if (!tifin_) {
        error_ = "Bitmap_1bpp::CreateBitmapFromTiff():  Can't create bitmap from TIFF.  this->tif_in and tiffFile are "
                 "NULL";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tifin_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tifin_, TIFFTAG_IMAGELENGTH, &height);
    ClearMemory(path != nullptr);
    InitMemory(path != nullptr);
    // A page libtiff cannot describe, or one too large for memory, is
    // refused rather than read past its buffers.
    // A tiled page is read into a raster as wide as its tiles, the part
    // beyond the page dropped: libtiff 4.5 misplaces the samples of a tile
    // the page's right edge cuts when a pixel has two (grey with alpha). It
    // narrows a raster wider than the page, hence readrgba widens the image.
    std::uint64_t across = width;
    std::uint32_t tilewidth = 0;
    if (TIFFIsTiled(tifin_) && TIFFGetField(tifin_, TIFFTAG_TILEWIDTH, &tilewidth) == 1 && tilewidth > 0)
        across = (std::uint64_t(width) + tilewidth - 1) / tilewidth * tilewidth;
    const std::uint64_t pixels = across * height;
    std::unique_ptr<std::uint32_t[]> raster;
    if (width && height && across <= 0x7FFFFFE0 && pixels <= (std::uint64_t(1) << 28) &&
        std::uint64_t(stride1(width)) * height <= 0x7FFFFFFF)
        raster.reset(new (std::nothrow) std::uint32_t[pixels]);
    if (!raster) {
        error_ = "Bitmap_1bpp::CreateBitmapFromTiff():  Can't read the page of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels";
        return false;
    }
    fillheaders(width, height);
    readresolution();
    std::memset(raster.get(), 0xFF, pixels * 4);
    // A strip that does not decode fails the page: it would be white. The
    // CCITT decoder hands back a strip after a bad code word and only says
    // so, hence libtiff's errors are counted as well.
    bxpages::tiffmessages_c messages;
    if (!readrgba(tifin_, static_cast<std::uint32_t>(across), height, raster.get()) || messages.errors() > 0) {
        error_ = "Bitmap_1bpp::CreateBitmapFromTiff():  Can't read the page of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels";
        return false;
    }
    pixels_.assign(infoheader_.sizeimage, 0);
    const bool straight = straightalpha(tifin_);
    const long stride = stride1(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* src = raster.get() + std::size_t(y) * across;
        unsigned char* row = pixels_.data() + std::size_t(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (dark(src[x], straight)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return true;
}

void Bitmap_1bpp::readresolution() {
    // The page keeps its resolution, so that it is saved at it again.
    float xres = 0, yres = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tifin_, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tifin_, TIFFTAG_XRESOLUTION, &xres) == 1 && TIFFGetField(tifin_, TIFFTAG_YRESOLUTION, &yres) == 1 &&
        xres > 0 && yres > 0 && xres < 1e6f && yres < 1e6f && unit != RESUNIT_NONE) {
        const double perinch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        infoheader_.xpelspermeter = static_cast<std::int32_t>(std::lround(xres * perinch / 0.0254));
        infoheader_.ypelspermeter = static_cast<std::int32_t>(std::lround(yres * perinch / 0.0254));
    }
}

bool Bitmap_1bpp::CreateBitmapFromTiff_NextPage() {
    if (!tifin_) {
        error_ = "Bitmap_1bpp::CreateBitmapFromTiff_NextPage():  Cannot create bitmap from next TIFF page because you "
                 "still haven't called CreateBitmapFromTiff().";
        return false;
    }
    if (TIFFReadDirectory(tifin_) <= 0) {
        error_ = "Bitmap_1bpp::CreateBitmapFromTiff_NextPage():  TiffReadDirectory() error.";
        return false;
    }
    return CreateBitmapFromTiff(nullptr);
}

void Bitmap_1bpp::Scale(unsigned char* out, long width, long height) {
    const long oldw = infoheader_.width, oldh = std::labs(infoheader_.height);
    const long xstep = (oldw * 65536) / width + 1;
    const long ystep = (oldh * 65536) / height + 1;
    PixelsBuffer source(static_cast<int>(oldw), static_cast<int>(oldh), pixels_.data());
    PixelsBuffer target(static_cast<int>(width), static_cast<int>(height), out);
    for (long r = 0; r < height; ++r)
        for (long k = 0; k < width; ++k) target.Append(source.GetValue(k * xstep / 65536, r * ystep / 65536));
}

bool Bitmap_1bpp::Resize(long width, long height) {
    // A size below one pixel has no scaling steps (they would divide by zero).
    if (width < 1 || height < 1 || width > 0x7FFFFFE0 || stride1(width) * height > 0x7FFFFFFF ||
        pixels_.empty()) {
        error_ = "Bitmap_1bpp::Resize():  Cannot resize to " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    std::vector<unsigned char> scaled(static_cast<std::size_t>(stride1(width) * height));
    try {
        Scale(scaled.data(), width, height);
    } catch (const std::runtime_error& e) {
        error_ = e.what();
        return false;
    }
    pixels_.swap(scaled);
    infoheader_.width = static_cast<std::int32_t>(width);
    infoheader_.height = static_cast<std::int32_t>(height);
    infoheader_.sizeimage = static_cast<std::uint32_t>(pixels_.size());
    fileheader_.size = infoheader_.sizeimage + fileheader_.offbits;
    return true;
}

bool Bitmap_1bpp::ResizeProportionally(long width) {
    const double ratio = static_cast<double>(infoheader_.width) / static_cast<double>(infoheader_.height);
    const double h = width / ratio;
    const long height = (h >= 0 && h < 2147483647.0) ? static_cast<long>(h) : 0;
    return Resize(width, height);
}

bool Bitmap_1bpp::Superimpose(IBitmap1bpp& other, Position position) {
    if (position != Top && position != Bottom) {
        error_ = "Bitmap_1bpp::Superimpose():  Unknown position passed to Superimpose()";
        return false;
    }
    const auto* o = dynamic_cast<const Bitmap*>(&other);
    if (!o) {
        error_ = "Bitmap_1bpp::Superimpose():  Unable to copy memory.";
        return false;
    }
    const std::vector<unsigned char>& band = o->Pixels();
    if (band.empty()) return true;
    // Rows of another length, or more rows than this bitmap has, would lay
    // the band askew or write past the page.
    if (stride1(o->InfoHeader().width) != stride1(infoheader_.width) || band.size() > pixels_.size()) {
        error_ = "Bitmap_1bpp::Superimpose():  The bitmap laid over must have rows of the same length and no more "
                 "rows.";
        return false;
    }
    unsigned char* at = position == Top ? pixels_.data() + (pixels_.size() - band.size()) : pixels_.data();
    std::memcpy(at, band.data(), band.size());
    return true;
}
