// The fax file writer: bitmaps collected as bilevel pages and written at
// close to a temporary file beside the output, renamed onto it: TIFF with
// libtiff (fax-coded or uncompressed), or a one-bit PCX image a file.
#include <QImage>

#include <tiffio.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "pcx.h"

#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

namespace {

struct wpage_s {
    int width = 0, height = 0, xres = 204, yres = 196;
    std::vector<std::uint8_t> bits;  // rows of (width + 7) / 8 bytes, set bit black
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

// The writer's output types.
constexpr int kFaxLsb = 0, kFaxMsb = 1, kGroup4 = 2, kGroup4PerPage = 3, kUncompressed = 6, kPcx = 10;

bool knowntype(int type) {
    return type == kFaxLsb || type == kFaxMsb || type == kGroup4 || type == kGroup4PerPage || type == kUncompressed ||
           type == kPcx;
}

// One page a file: the caller opens a file for each page.
bool onepageafile(int type) { return type == kGroup4PerPage || type == kPcx; }

bool writepages(TIFF* t, const writer_s& w) {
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
        if (w.type == kUncompressed) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        } else {
            if (w.type == kFaxLsb || w.type == kFaxMsb) {
                TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
                TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
            } else {
                TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            }
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(p.height));
        }
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(p.xres));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(p.yres));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(i), n);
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
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img->constScanLine(y * step));
        std::uint8_t* out = p.bits.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < p.width; ++x)
            if (qGray(row[x]) < 128) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    writer.pages.push_back(std::move(p));
    writer.pagewritten = true;
    return 0;
}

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
        fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (fd < 0) return -2;
    bool ok;
    if (w.type == kPcx) {
        // The header holds the page's extent and resolution in 16 bits.
        const wpage_s& p = w.pages.front();
        ok = p.width <= 0xFFFF && p.height <= 0xFFFF && p.xres <= 0xFFFF && p.yres <= 0xFFFF &&
             writeall(fd, ulvimaging::pcximage(p.width, p.height, p.bits.data(), p.xres, p.yres));
        ok = ::close(fd) == 0 && ok;
    } else {
        TIFF* t = openquiet(part.c_str(), "w", fd);
        if (!t) {
            ::close(fd);
            ::unlink(part.c_str());
            return -2;
        }
        ok = writepages(t, w);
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
