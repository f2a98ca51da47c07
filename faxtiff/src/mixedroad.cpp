// The mixed road of page processing, taken when an input holds a page that
// is not one-dimensional modified Huffman: libtiff writes the output. Each
// page takes its own way: a fax page of 1728 pixels (Group 3 or Group 4,
// which the page reader decodes) is decoded, processed and coded again as
// on the fax road; any other page is copied strip by strip with the tags
// that describe its data (its strips coded again when its samples' byte
// order differs from the output's), its operations only reported.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "handles.h"
#include "pagecheck.h"
#include "processroads.h"
#include "t4encoder.h"
#include "tiffquiet.h"
#include "tiffread.h"
#include "ulvhlps/hlp.h"
#include "w32/text.h"

namespace bxpages {

namespace {

template <typename T>
void copyfield(TIFF* in, TIFF* out, ttag_t tag) {
    T v{};
    if (TIFFGetField(in, tag, &v) == 1) TIFFSetField(out, tag, v);
}

// The tags that say what the samples' colours are: the white point of a
// CIELab page, the coefficients of a YCbCr one, the inks of a separated
// one, the chromaticities, transfer function and ICC profile of any.
void copycolour(TIFF* in, TIFF* out) {
    for (ttag_t tag : {TIFFTAG_WHITEPOINT, TIFFTAG_PRIMARYCHROMATICITIES, TIFFTAG_YCBCRCOEFFICIENTS}) {
        float* v = nullptr;
        if (TIFFGetField(in, tag, &v) == 1 && v) TIFFSetField(out, tag, v);
    }
    copyfield<std::uint16_t>(in, out, TIFFTAG_INKSET);
    std::uint16_t bits = 1;
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // A table of 2^BitsPerSample entries per colour, which libtiff keeps
    // only for samples of up to 16 bits.
    if (bits <= 16 && TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &r, &g, &b) == 1 && r)
        TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, r, g, b);
    std::uint32_t size = 0;
    void* profile = nullptr;
    if (TIFFGetField(in, TIFFTAG_ICCPROFILE, &size, &profile) == 1 && profile)
        TIFFSetField(out, TIFFTAG_ICCPROFILE, size, profile);
}

// Samples wider than a byte are stored in the file's byte order; libtiff
// turns them into the machine's once decoded, whatever the compression or
// predictor. Copied as they are into a file of the other order they would
// read as noise: such a page's strips are decoded and coded again.
bool needsrecoding(TIFF* in, TIFF* out) {
    std::uint16_t bits = 1;
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    return bits > 8 && TIFFIsBigEndian(in) != TIFFIsBigEndian(out);
}

// Each strip decoded by libtiff and coded again with the page's own
// compression and predictor; false when a strip does not decode whole (or
// libtiff reports an error while decoding it) or cannot be written.
bool recodestrips(TIFF* in, TIFF* out) {
    std::uint32_t length = 0, rows = 0;
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rows);
    rows = std::min(rows, length);
    const tmsize_t most = TIFFStripSize(in);
    if (rows == 0 || most <= 0) return false;
    const std::uint32_t perplane = (length + rows - 1) / rows;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(most));
    const tstrip_t strips = TIFFNumberOfStrips(in);
    for (tstrip_t s = 0; s < strips; ++s) {
        const std::uint32_t first = (s % perplane) * rows;
        const tmsize_t want = TIFFVStripSize(in, std::min(rows, length - first));
        tiffmessages_c messages;
        const tmsize_t got = TIFFReadEncodedStrip(in, s, buf.data(), most);
        if (got != want || messages.errors() > 0) return false;
        if (TIFFWriteEncodedStrip(out, s, buf.data(), got) < 0) return false;
    }
    return true;
}

// The page's strips copied as they are.
bool copyrawstrips(TIFF* in, TIFF* out, std::uint64_t filesize) {
    const tstrip_t strips = TIFFNumberOfStrips(in);
    std::vector<std::uint8_t> buf;
    for (tstrip_t s = 0; s < strips; ++s) {
        const std::uint64_t* counts = nullptr;
        if (TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || !counts) return false;
        const std::uint64_t n = counts[s];
        if (n > filesize || n > 0x7FFFFFFF) return false;
        buf.resize(static_cast<std::size_t>(n));
        const tmsize_t got = n ? TIFFReadRawStrip(in, s, buf.data(), static_cast<tmsize_t>(n)) : 0;
        if (got < 0) return false;
        if (TIFFWriteRawStrip(out, s, buf.data(), got) < 0) return false;
    }
    return true;
}

// Copies the page's strips, with the tags that say how to read them; false
// when libtiff failed or a strip claims more bytes than the input file
// holds.
bool copypage(TIFF* in, TIFF* out, std::uint64_t filesize) {
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) copyfield<std::uint32_t>(in, out, tag);
    for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
                       TIFFTAG_PLANARCONFIG, TIFFTAG_ORIENTATION, TIFFTAG_FILLORDER, TIFFTAG_RESOLUTIONUNIT,
                       TIFFTAG_PREDICTOR, TIFFTAG_SAMPLEFORMAT, TIFFTAG_YCBCRPOSITIONING})
        copyfield<std::uint16_t>(in, out, tag);
    for (ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}) copyfield<float>(in, out, tag);
    std::uint16_t compression = 1, photometric = 0;
    TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    if (compression == COMPRESSION_CCITTFAX3) copyfield<std::uint32_t>(in, out, TIFFTAG_GROUP3OPTIONS);
    if (compression == COMPRESSION_CCITTFAX4) copyfield<std::uint32_t>(in, out, TIFFTAG_GROUP4OPTIONS);
    std::uint16_t sub0 = 0, sub1 = 0;
    if (TIFFGetField(in, TIFFTAG_YCBCRSUBSAMPLING, &sub0, &sub1) == 1)
        TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, sub0, sub1);
    float* refbw = nullptr;
    if (TIFFGetField(in, TIFFTAG_REFERENCEBLACKWHITE, &refbw) == 1 && refbw)
        TIFFSetField(out, TIFFTAG_REFERENCEBLACKWHITE, refbw);
    std::uint32_t tablesize = 0;
    void* tables = nullptr;
    if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesize, &tables) == 1 && tables)
        TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesize, tables);
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (photometric == PHOTOMETRIC_PALETTE && TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue) == 1)
        TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    std::uint16_t extra = 0;
    std::uint16_t* extratypes = nullptr;
    if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extra, &extratypes) == 1)
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extra, extratypes);
    copycolour(in, out);
    if (compression == COMPRESSION_JPEG) {
        // The strips hold the JPEG data as the input's tables describe it.
        TIFFSetField(out, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
    }

    if (!(needsrecoding(in, out) ? recodestrips(in, out) : copyrawstrips(in, out, filesize))) return false;
    return TIFFWriteDirectory(out) == 1;
}

// Codes a processed page buffer as a fax page of the output.
bool writefaxpage(TIFF* out, const tiffpagereader_c& reader, int option) {
    const int lines = reader.pagelines();
    const int step = option ? 1 : 2;
    std::vector<std::uint8_t> data;
    std::uint8_t coded[2048];
    // The page starts with an EOL, as the engine writes it.
    data.push_back(0x00);
    data.push_back(0x80);
    int rows = 0;
    for (int k = 0; k < lines; k += step) {
        const int n = T4LineEncoder(reader.page() + std::size_t(k) * kFaxLineBytes, kFaxLineBytes, coded,
                                    sizeof coded, 0, 1);
        if (n <= 0) return false;
        data.insert(data.end(), coded, coded + n);
        ++rows;
    }
    if (rows == 0) rows = 1;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, std::uint32_t(kFaxPixels));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, std::uint32_t(rows));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, std::uint16_t(1));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(out, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_CCITTFAX3));
    TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, std::uint32_t(GROUP3OPT_FILLBITS));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(out, TIFFTAG_FILLORDER, std::uint16_t(FILLORDER_LSB2MSB));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, std::uint32_t(rows));
    TIFFSetField(out, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, option ? 196.0f : 98.0f);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(RESUNIT_INCH));
    if (TIFFWriteRawStrip(out, 0, data.data(), static_cast<tmsize_t>(data.size())) < 0) return false;
    return TIFFWriteDirectory(out) == 1;
}

int countdirectories(const char* path) {
    TIFF* t = opentiffread(path);
    if (!t) return 0;
    int n = 0;
    do ++n;
    while (TIFFReadDirectory(t) > 0);
    TIFFClose(t);
    return n;
}

}  // namespace

enginecursor::~enginecursor() {
    if (handle >= 0) tiffCloseFile(handle);
}

bool enginecursor::open(const char* path) {
    if (tiffOpenFile(path, &handle) != 0) {
        handle = -1;
        return false;
    }
    setacceptg4(handle, 1);
    return true;
}

bool enginecursor::seek(int index) {
    if (handle < 0) return false;
    if (page > index) page = -1;
    while (page < index) {
        const int r = page < 0 ? tiffFindFirstPage(handle, &info) : tiffFindNextPage(handle, &info);
        if (r != 0) {
            tiffCloseFile(handle);
            handle = -1;
            return false;
        }
        ++page;
    }
    return true;
}

bool enginecursor::endsafter(int pages) {
    if (pages <= 0 || !seek(pages - 1)) return false;
    if (tiffFindNextPage(handle, &info) == 0) {
        ++page;
        return false;
    }
    return !pagesleft(handle) || loopsback(handle);
}

int nextdirectory(TIFF* in, enginecursor& engine, int pages) {
    if (TIFFLastDirectory(in)) return 0;
    if (TIFFReadDirectory(in) > 0) return 1;
    return engine.endsafter(pages) ? 0 : -1;
}

bool enginepage(TIFF* in, enginecursor& engine, int index) {
    std::uint16_t compression = 0, bits = 1;
    std::uint32_t width = 0;
    TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    return (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) && bits == 1 &&
           width == kFaxPixels && engine.seek(index) && engine.info.compression == compression;
}

int mixedroad(processrun_s& run, const std::u16string& temp) {
    for (int i = 0; i < kMaxInputs && run.inputs[i]; ++i)
        if (ulvhlps::hlp_c::doesfileexist(run.inputs[i])) run.totalpages += countdirectories(run.inputs[i]);
    TIFF* out = TIFFOpen(w32::text::utf16ToUtf8(temp).c_str(), "w");
    if (!out) return 0;
    bool processed = false, failed = false;
    for (int i = 0; i < kMaxInputs && run.inputs[i] && !failed; ++i) {
        if (!ulvhlps::hlp_c::doesfileexist(run.inputs[i])) continue;
        TIFF* in = opentiffread(run.inputs[i]);
        if (!in) continue;
        processed = true;
        std::error_code ec;
        const std::uint64_t filesize = std::filesystem::file_size(w32::text::ansiToUtf8(run.inputs[i]), ec);
        enginecursor engine;
        engine.open(run.inputs[i]);
        int index = 0, next = 0;
        do {
            run.progress("loading page...");
            ++run.pageno;
            bool ok;
            if (enginepage(in, engine, index)) {
                tiffpagereader_c reader;
                reader.bind(engine.handle, slot(engine.handle));
                if (!reader.decodepage()) {
                    failed = true;
                    break;
                }
                if (!runoperations(run, &reader, engine.info.yres, true)) {
                    failed = true;
                    break;
                }
                run.progress("saving...");
                ok = writefaxpage(out, reader, run.option);
            } else {
                runoperations(run, nullptr, 0, false);
                run.progress("saving...");
                ok = !ec && copypage(in, out, filesize);
            }
            if (!ok) {
                failed = true;
                break;
            }
            ++run.written;
            run.progress("ready...");
            ++index;
        } while ((next = nextdirectory(in, engine, index)) > 0);
        // A directory libtiff could not read: its page would be missing.
        if (next < 0) failed = true;
        TIFFClose(in);
    }
    TIFFClose(out);
    return processed && !failed && run.written > 0 ? 1 : 0;
}

}  // namespace bxpages
