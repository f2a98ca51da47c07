/*
 * Collects a colour page as RGB rows in memory, compresses it as one JPEG and stores that as the
 * single strip of a TIFF page. A file is opened once; then each page goes through startpage, the
 * row calls and writepage, which drops the pixels and so ends the page. libjpeg failures jump back
 * into the encoder and become a false return. Failures to write the TIFF are also remembered, so
 * that close() still reports them.
 */
#include "colourpage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <tiffio.h>

#include "tiffquiet.h"

namespace bxpages {

namespace {

// libjpeg reports through its error manager; the library logs nothing.
struct jpegerror {
    // Must stay the first member: jpegfail casts libjpeg's pointer to it back to the whole
    // structure.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect its error exit to return, so this jumps to the setjmp in encodejpeg,
// whose frame is still active at that time.
[[noreturn]] void jpegfail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<jpegerror*>(cinfo->err);
    std::longjmp(e->jump, 1);
}

void jpegsilent(j_common_ptr) {}

// JPEG of an RGB image into memory (malloc'ed, the caller frees); false on
// failure.
bool encodejpeg(const std::uint8_t* rgb, int width, int height, unsigned char** mem, unsigned long* memsize) {
    jpeg_compress_struct c;
    jpeg_compress_struct* cp = &c;
    // Zeroed so that the clean-up after an early error finds no memory pool to release.
    std::memset(cp, 0, sizeof *cp);
    jpegerror err;
    cp->err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegfail;
    err.mgr.output_message = jpegsilent;
    *mem = nullptr;
    *memsize = 0;
    // Set before the first libjpeg call that can fail, as the jump needs a valid target.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(cp);
        std::free(*mem);
        *mem = nullptr;
        return false;
    }
    jpeg_create_compress(cp);
    jpeg_mem_dest(cp, mem, memsize);
    cp->image_width = static_cast<JDIMENSION>(width);
    cp->image_height = static_cast<JDIMENSION>(height);
    cp->input_components = 3;
    cp->in_color_space = JCS_RGB;
    jpeg_set_defaults(cp);
    jpeg_set_quality(cp, 75, TRUE);
    jpeg_start_compress(cp, TRUE);
    while (cp->next_scanline < cp->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(cp->next_scanline) * width * 3);
        jpeg_write_scanlines(cp, &row, 1);
    }
    jpeg_finish_compress(cp);
    jpeg_destroy_compress(cp);
    return true;
}

}  // namespace

bool colourtiff_c::open(const std::string& path) {
    quietlibtiff();
    tif_ = TIFFOpen(path.c_str(), "w");
    return tif_ != nullptr;
}

bool colourtiff_c::startpage(int width, int height) {
    if (!tif_ || width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    // 0xFF in all three channels is white, so rows that are never set stay white. An A4 page of
    // 1687 x 2287 takes 11,574,507 bytes.
    rgb_.assign(std::size_t(width) * height * 3, 0xFF);
    TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8);
    // Matches the JPEG data: libjpeg converts RGB input to YCbCr by default.
    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // All rows in one strip, which is why writepage writes to strip 0 alone.
    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    TIFFSetField(tif_, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif_, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    return true;
}

void colourtiff_c::setrow(int line, const std::uint8_t* rgb, int bytes) {
    if (rgb_.empty() || !rgb || line < 0 || line >= height_) return;
    // Surplus bytes are dropped: 5062 bytes make 1687 pixels and one byte left over. A short row
    // keeps its white right end.
    int triples = bytes / 3;
    if (triples > width_) triples = width_;
    if (triples <= 0) return;  // an empty block (a <sl> tag without a count) has no pixels
    std::memcpy(rgb_.data() + std::size_t(line) * width_ * 3, rgb, std::size_t(triples) * 3);
}

void colourtiff_c::paintwhite(int line, int count) {
    if (rgb_.empty() || line >= height_ || count <= 0) return;
    // Cut to the rows left on the page; line itself must not be negative.
    if (count > height_ - line) count = height_ - line;
    std::memset(rgb_.data() + std::size_t(line) * width_ * 3, 0xFF, std::size_t(count) * width_ * 3);
}

bool colourtiff_c::writepage() {
    if (!tif_ || rgb_.empty()) return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (!encodejpeg(rgb_.data(), width_, height_, &jpeg, &size)) return false;
    bool good = size > 0;
    for (unsigned long off = 0; good && off < size; off += 2048) {
        tmsize_t n = static_cast<tmsize_t>(size - off < 2048 ? size - off : 2048);
        // Repeated writes to the same strip append to it: a JPEG of 5000 bytes goes out as 2048,
        // 2048 and 904.
        good = TIFFWriteRawStrip(tif_, 0, jpeg + off, n) == n;
    }
    std::free(jpeg);
    if (!good || !TIFFWriteDirectory(tif_)) {
        ok_ = false;
        return false;
    }
    // Makes haspage() false until the next startpage, so the same page is not written twice.
    rgb_.clear();
    ++pages_;
    return true;
}

bool colourtiff_c::close() {
    // A repeated call, such as the destructor's after an explicit close, just returns the
    // remembered result.
    if (!tif_) return ok_;
    bool good = TIFFFlush(tif_) == 1;
    TIFFClose(tif_);
    tif_ = nullptr;
    ok_ = ok_ && good;
    return ok_;
}

}  // namespace bxpages
