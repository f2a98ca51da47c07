// The fax file writer: bitmaps collected as bilevel pages and written at
// close to a temporary file beside the output (its owner's only while it is
// written), renamed onto it with the mode of the file it replaces: TIFF with
// libtiff (fax-coded or uncompressed), or a one-bit PCX image a file.
#include <QImage>

#include <tiffio.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "faxtiff/bxpages.h"
#include "pcx.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "ulvimaging/savefiles.h"

namespace {

struct wpage_s {
    int width = 0, height = 0, xres = 204, yres = 196;
    std::vector<std::uint8_t> bits;  // rows of (width + 7) / 8 bytes, set bit black
    // A page copied as coded: its strips in the output's fill order.
    std::vector<std::vector<std::uint8_t>> strips;
    std::uint32_t rowsperstrip = 0;
};

struct writer_s {
    bool open = false;
    std::string name;
    int type = 0;
    int hdpi = 204, vdpi = 196;
    bool pagewritten = false;
    std::vector<wpage_s> pages;
};

thread_local writer_s writer;
thread_local int partcounter = 0;

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openquiet(const char* path, const char* mode, int fd = -1) {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, quiet, nullptr);
    TIFF* t = nullptr;
    if (fd >= 0) {
        t = TIFFFdOpenExt(fd, path, mode, o);
    } else {
        t = TIFFOpenExt(path, mode, o);
    }
    TIFFOpenOptionsFree(o);
    return t;
}

// A page in modified Huffman as the fax TIFF library codes it: an EOL, then
// every line followed by its EOL, each on a byte boundary (Group 3 options
// "fill bits"). False when a line does not fit its buffer.
bool huffmanstrip(const wpage_s& p, bool lsbfirst, std::vector<std::uint8_t>& out) {
    const int stride = (p.width + 7) / 8;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(stride));
    std::vector<std::uint8_t> code(static_cast<std::size_t>(p.width) + 64);
    out.clear();
    out.reserve(static_cast<std::size_t>(p.height) * 32);
    out.push_back(0x00);
    out.push_back(lsbfirst ? 0x80 : 0x01);
    for (int y = 0; y < p.height; ++y) {
        // The coder's set bit is white.
        const std::uint8_t* row = p.bits.data() + static_cast<std::size_t>(y) * stride;
        for (int i = 0; i < stride; ++i) line[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(~row[i]);
        int size = static_cast<int>(code.size());
        if (EncodeLine(0, code.data(), &size, line.data(), stride, lsbfirst ? 1 : 0) != 0) return false;
        out.insert(out.end(), code.begin(), code.begin() + size);
    }
    return true;
}

// The writer's output types.
constexpr int kFaxLsb = 0, kFaxMsb = 1, kGroup4 = 2, kGroup4PerPage = 3, kUncompressed = 6, kPcx = 10;

bool knowntype(int type) {
    return type == kFaxLsb || type == kFaxMsb || type == kGroup4 || type == kGroup4PerPage || type == kUncompressed ||
           type == kPcx;
}

// One page a file: the caller opens a file for each page.
bool onepageafile(int type) { return type == kGroup4PerPage || type == kPcx; }

bool writepages(TIFF* t, const writer_s& w) {
    const bool g4 = w.type == kGroup4 || w.type == kGroup4PerPage;
    const bool g3 = w.type == kFaxLsb || w.type == kFaxMsb;
    const auto n = static_cast<std::uint16_t>(w.pages.size());
    for (std::size_t i = 0; i < w.pages.size(); ++i) {
        const wpage_s& p = w.pages[i];
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(p.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_FILLORDER, w.type == kFaxLsb ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
        if (g4) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        } else if (g3) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
            TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
        } else {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        }
        if (!g3 && !g4)
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        else
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                         p.strips.empty() ? static_cast<std::uint32_t>(p.height) : p.rowsperstrip);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(p.xres));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(p.yres));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(i), n);
        if (!p.strips.empty()) {
            for (std::size_t k = 0; k < p.strips.size(); ++k) {
                auto& strip = const_cast<std::vector<std::uint8_t>&>(p.strips[k]);
                if (TIFFWriteRawStrip(t, static_cast<std::uint32_t>(k), strip.data(),
                                      static_cast<tmsize_t>(strip.size())) < 0)
                    return false;
            }
            if (!TIFFWriteDirectory(t)) return false;
            continue;
        }
        // Whole bytes a line: the fax TIFF library's coder, far quicker than libtiff's.
        std::vector<std::uint8_t> coded;
        if (g3 && p.width % 8 == 0 && huffmanstrip(p, w.type == kFaxLsb, coded)) {
            if (TIFFWriteRawStrip(t, 0, coded.data(), static_cast<tmsize_t>(coded.size())) < 0) return false;
            if (!TIFFWriteDirectory(t)) return false;
            continue;
        }
        const int stride = (p.width + 7) / 8;
        std::vector<std::uint8_t> line(stride);
        for (int y = 0; y < p.height; ++y) {
            std::copy_n(p.bits.begin() + static_cast<std::ptrdiff_t>(y) * stride, stride, line.begin());
            if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
        }
        if (!TIFFWriteDirectory(t)) return false;
    }
    return true;
}

bool writeall(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ULVIMAGING_API std::int16_t qq_FaxSetFileResolutionEx(std::int16_t hdpi, std::int16_t vdpi) {
    if (hdpi > 0) writer.hdpi = hdpi;
    if (vdpi > 0) writer.vdpi = vdpi;
    return 0;
}

ULVIMAGING_API std::int16_t qq_FaxOpenFile(const char* name, std::int16_t type, std::int16_t, std::int16_t) {
    if (writer.open || !name || !*name) return 1;
    if (!knowntype(type)) return 2;
    writer.open = true;
    writer.name = name;
    for (char& c : writer.name)
        if (c == '\\') c = '/';
    writer.type = type;
    writer.pagewritten = false;
    writer.pages.clear();
    return 0;
}

ULVIMAGING_API std::int16_t qq_FaxDumpBitmap(std::uint32_t bitmap, std::int16_t, std::int16_t standard,
                                             std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                             std::uintptr_t) {
    if (!writer.open) return -1;
    const QImage* img = ulvimaging::bitmapimage(bitmap);
    if (!img || img->isNull()) return -2;
    if (writer.pagewritten || (onepageafile(writer.type) && !writer.pages.empty())) return -3;
    wpage_s p;
    p.width = img->width();
    const int step = standard ? 2 : 1;
    p.height = (img->height() + step - 1) / step;
    p.xres = writer.hdpi;
    p.yres = standard ? 98 : writer.vdpi;
    const int stride = (p.width + 7) / 8;
    p.bits.assign(static_cast<std::size_t>(stride) * p.height, 0);
    if (img->format() == QImage::Format_Mono) {
        // One bit a pixel: each index is black or white by its colour.
        const QList<QRgb> table = img->colorTable();
        const auto dark = [&table](int i) { return i < table.size() ? qGray(table[i]) < 128 : i == 0; };
        const std::uint8_t zero = dark(0) ? 0xFF : 0, one = dark(1) ? 0xFF : 0;
        const std::uint8_t tail = static_cast<std::uint8_t>(p.width & 7 ? 0xFF00 >> (p.width & 7) : 0xFF);
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* row = img->constScanLine(y * step);
            std::uint8_t* out = p.bits.data() + static_cast<std::size_t>(y) * stride;
            for (int i = 0; i < stride; ++i)
                out[i] = static_cast<std::uint8_t>((row[i] & one) | (~row[i] & zero));
            out[stride - 1] &= tail;
        }
    } else {
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img->constScanLine(y * step));
            std::uint8_t* out = p.bits.data() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < p.width; ++x)
                if (qGray(row[x]) < 128) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
    }
    writer.pages.push_back(std::move(p));
    writer.pagewritten = true;
    return 0;
}

namespace ulvimaging {

bool codedfits(const codedpage_s& page, int type, int hdpi, int vdpi, bool standard, int shownheight) {
    const bool g4 = type == 2 || type == 3;
    if (type < 0 || type > 3 || page.width < 1 || page.strips.empty()) return false;
    if (g4 ? page.compression != COMPRESSION_CCITTFAX4 || page.t6options != 0
           : page.compression != COMPRESSION_CCITTFAX3 || page.t4options != GROUP3OPT_FILLBITS)
        return false;
    if (page.photometric == PHOTOMETRIC_MINISBLACK) return false;
    const int rows = standard ? (shownheight + 1) / 2 : shownheight;
    return page.height == rows && page.xdpi == hdpi && page.ydpi == (standard ? 98 : vdpi);
}

int faxdumpcoded(const codedpage_s& page, bool standard, int shownheight) {
    if (!writer.open) return -1;
    if (writer.pagewritten || (onepageafile(writer.type) && !writer.pages.empty())) return -3;
    if (!codedfits(page, writer.type, writer.hdpi, writer.vdpi, standard, shownheight)) return 1;
    wpage_s p;
    p.width = page.width;
    p.height = page.height;
    p.xres = writer.hdpi;
    p.yres = standard ? 98 : writer.vdpi;
    p.rowsperstrip = page.rowsperstrip ? page.rowsperstrip : static_cast<std::uint32_t>(page.height);
    p.strips = page.strips;
    const int order = writer.type == 0 ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB;
    if ((page.fillorder == FILLORDER_LSB2MSB ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) != order) {
        static const auto reversed = [] {
            std::array<std::uint8_t, 256> t{};
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8; ++i)
                    if (b & (1 << i)) t[static_cast<std::size_t>(b)] |= static_cast<std::uint8_t>(0x80 >> i);
            return t;
        }();
        for (auto& strip : p.strips)
            for (std::uint8_t& b : strip) b = reversed[b];
    }
    writer.pages.push_back(std::move(p));
    writer.pagewritten = true;
    return 0;
}

}  // namespace ulvimaging

ULVIMAGING_API std::int16_t qq_FaxEndPage(void) { return writer.open ? 0 : -1; }

ULVIMAGING_API std::int16_t qq_FaxBeginNextPage(void) {
    if (!writer.open) return -1;
    writer.pagewritten = false;
    return 0;
}

ULVIMAGING_API std::int16_t qq_FaxCloseFile(void) {
    if (!writer.open) return -1;
    writer_s w = std::move(writer);
    writer = writer_s{};
    writer.hdpi = w.hdpi;
    writer.vdpi = w.vdpi;
    if (w.pages.empty()) return -2;
    std::string part;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        part = w.name + "." + std::to_string(::getpid()) + "." + std::to_string(++partcounter) + ".part";
        fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) return -2;
    bool ok = ::fchmod(fd, ulvimaging::savemode(w.name, std::string())) == 0;
    if (w.type == kPcx) {
        // The header holds the page's extent and resolution in 16 bits.
        const wpage_s& p = w.pages.front();
        ok = ok && p.width <= 0xFFFF && p.height <= 0xFFFF && p.xres <= 0xFFFF && p.yres <= 0xFFFF &&
             writeall(fd, ulvimaging::pcximage(p.width, p.height, p.bits.data(), p.xres, p.yres));
        ok = ::close(fd) == 0 && ok;
    } else {
        TIFF* t = openquiet(part.c_str(), "w", fd);
        if (!t) {
            ::close(fd);
            ::unlink(part.c_str());
            return -2;
        }
        ok = ok && writepages(t, w);
        TIFFClose(t);
    }
    if (!ok || std::rename(part.c_str(), w.name.c_str()) != 0) {
        ::unlink(part.c_str());
        return -2;
    }
    return 0;
}

ULVIMAGING_API std::int16_t qq_FaxFinishFile(const char* name, std::int16_t count) {
    if (!name || count < 1) return -1;
    TIFF* t = openquiet(name, "r");
    if (!t) return -1;
    int pages = 0;
    bool ok = true;
    do {
        std::uint16_t page = 0, total = 0;
        if (!TIFFGetField(t, TIFFTAG_PAGENUMBER, &page, &total) || total != count || page != pages) ok = false;
        ++pages;
    } while (pages <= count && TIFFReadDirectory(t));
    TIFFClose(t);
    return ok && pages == count ? 0 : -1;
}

ULVIMAGING_API std::int16_t qq_FaxFileDelete(const char* name) {
    if (!name || !*name) return -1;
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}
