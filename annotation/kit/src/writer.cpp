// The fax file writer: each page written out as it is given, so that a
// document of any length needs the memory of one page. TIFF with libtiff
// (fax-coded or uncompressed), a directory a page, each page's PageNumber
// total set at close when the count is known; or a one-bit PCX image a
// file. The output is placed as the suite places every file a user names
// (w32/userfile.h): written into a work file, put in place at close.
#include <QImage>

#include <tiffio.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "errors.h"
#include "faxtiff/bxpages.h"
#include "pcx.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "w32/file.h"
#include "w32/userfile.h"

namespace {

// One page as bits: rows of (width + 7) / 8 bytes, a set bit black.
struct wpage_s {
    int width = 0, height = 0, xres = 204, yres = 196;
    std::vector<std::uint8_t> bits;
};

struct writer_s {
    bool open = false;
    std::string name;
    int type = 0;
    int hdpi = 204, vdpi = 196;
    bool pagewritten = false;
    bool failed = false;  // a page was not written: the close writes nothing
    int pages = 0;        // pages written
    std::unique_ptr<w32::userfile::Target> target;
    int fd = -1;  // the target's work file, open once a page is written
    TIFF* tiff = nullptr;
    // The page being written and its coding, kept from page to page: memory
    // given back and taken again for every page costs a page fault for
    // every 4 KB of it.
    wpage_s page;
    std::vector<std::uint8_t> coded;
};

thread_local writer_s writer;
thread_local std::string lastfailure;  // faxerror()

// A failure of the output: the last error and its text.
bool fail(const std::string& text) {
    lastfailure = text;
    ulvimaging::setlasterror(ulvimaging::kErrWrite);
    return false;
}

bool writefailed(const writer_s& w) {
    const int err = errno;
    return fail("cannot write " + w.name + ": " + (err ? std::strerror(err) : "the file could not be written"));
}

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

// The work file the pages go to, opened with the first page.
bool startfile(writer_s& w) {
    if (w.fd >= 0) return true;
    errno = 0;
    const std::string& work = w.target->workPath();
    w.fd = ::open(work.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (w.fd < 0) return writefailed(w);
    if (w.type == kPcx) return true;
    w.tiff = openquiet(work.c_str(), "w", w.fd);
    return w.tiff != nullptr || writefailed(w);
}

// Drops what was written: the target keeps what it had.
void discard(writer_s& w) {
    if (w.tiff) {
        TIFFClose(w.tiff);  // closes the descriptor
        w.tiff = nullptr;
        w.fd = -1;
    }
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
    w.target.reset();
}

// The directory of the next page. Its PageNumber total is 1 where each file
// holds one page, else 0 until the close sets it.
void settags(TIFF* t, int type, int width, int height, int xres, int yres, std::uint32_t rowsperstrip, int page) {
    const bool g4 = type == kGroup4 || type == kGroup4PerPage;
    const bool g3 = type == kFaxLsb || type == kFaxMsb;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, type == kFaxLsb ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
    if (g4) {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else if (g3) {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
    } else {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, !g3 && !g4 ? TIFFDefaultStripSize(t, 0) : rowsperstrip);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(xres));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(yres));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(page), static_cast<std::uint16_t>(onepageafile(type)));
}

// A page of bits as the next page of the file.
bool writebits(writer_s& w, const wpage_s& p) {
    if (!startfile(w)) return false;
    errno = 0;
    if (w.type == kPcx) {
        // The header holds the page's extent and resolution in 16 bits.
        if (p.width > 0xFFFF || p.height > 0xFFFF || p.xres > 0xFFFF || p.yres > 0xFFFF)
            return fail("cannot write " + w.name + ": the page is too large for a PCX image");
        const std::string bytes = ulvimaging::pcximage(p.width, p.height, p.bits.data(), p.xres, p.yres);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(w.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return writefailed(w);
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    TIFF* t = w.tiff;
    settags(t, w.type, p.width, p.height, p.xres, p.yres, static_cast<std::uint32_t>(p.height), w.pages);
    // Whole bytes a line: the fax TIFF library's coder, far quicker than libtiff's.
    std::vector<std::uint8_t>& coded = w.coded;
    if ((w.type == kFaxLsb || w.type == kFaxMsb) && p.width % 8 == 0 && huffmanstrip(p, w.type == kFaxLsb, coded)) {
        if (TIFFWriteRawStrip(t, 0, coded.data(), static_cast<tmsize_t>(coded.size())) < 0) return writefailed(w);
        return TIFFWriteDirectory(t) != 0 || writefailed(w);
    }
    const int stride = (p.width + 7) / 8;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(stride));
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.bits.begin() + static_cast<std::ptrdiff_t>(y) * stride, stride, line.begin());
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return writefailed(w);
    }
    return TIFFWriteDirectory(t) != 0 || writefailed(w);
}

// A page as its file codes it, strips bits reversed when the output's fill
// order is the other one.
bool writecoded(writer_s& w, const ulvimaging::codedpage_s& page, int yres) {
    if (!startfile(w)) return false;
    errno = 0;
    TIFF* t = w.tiff;
    const std::uint32_t rows = page.rowsperstrip ? page.rowsperstrip : static_cast<std::uint32_t>(page.height);
    settags(t, w.type, page.width, page.height, w.hdpi, yres, rows, w.pages);
    const int order = w.type == kFaxLsb ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB;
    const bool reverse = (page.fillorder == FILLORDER_LSB2MSB ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB) != order;
    static const auto reversed = [] {
        std::array<std::uint8_t, 256> r{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) r[static_cast<std::size_t>(b)] |= static_cast<std::uint8_t>(0x80 >> i);
        return r;
    }();
    std::vector<std::uint8_t>& turned = w.coded;
    for (std::size_t k = 0; k < page.strips.size(); ++k) {
        const std::vector<std::uint8_t>& strip = page.strips[k];
        void* data = const_cast<std::uint8_t*>(strip.data());
        if (reverse) {
            turned.resize(strip.size());
            for (std::size_t i = 0; i < strip.size(); ++i) turned[i] = reversed[strip[i]];
            data = turned.data();
        }
        if (TIFFWriteRawStrip(t, static_cast<std::uint32_t>(k), data, static_cast<tmsize_t>(strip.size())) < 0)
            return writefailed(w);
    }
    return TIFFWriteDirectory(t) != 0 || writefailed(w);
}

// Reads or writes exactly n bytes at an offset.
bool preadall(int fd, void* out, std::size_t n, off_t at) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<std::size_t>(r), at += r;
    }
    return true;
}

bool pwriteall(int fd, const void* in, std::size_t n, off_t at) {
    const auto* p = static_cast<const std::uint8_t*>(in);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<std::size_t>(r), at += r;
    }
    return true;
}

// Sets the total of the PageNumber entry of each of the `pages` directories
// of a classic TIFF file this writer wrote: the entry holds its two SHORT
// values in place, so the total is rewritten where it stands and the file
// keeps its every other byte.
bool settotals(int fd, int pages) {
    std::uint8_t header[8];
    if (!preadall(fd, header, sizeof header, 0)) return false;
    const bool little = std::memcmp(header, "II*\0", 4) == 0;
    if (!little && std::memcmp(header, "MM\0*", 4) != 0) return false;
    const auto get16 = [little](const std::uint8_t* b) {
        return static_cast<std::uint16_t>(little ? b[0] | b[1] << 8 : b[0] << 8 | b[1]);
    };
    const auto get32 = [little](const std::uint8_t* b) {
        return little ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                            std::uint32_t(b[3]) << 24
                      : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                            std::uint32_t(b[0]) << 24;
    };
    const std::uint8_t total[2] = {little ? std::uint8_t(pages & 0xFF) : std::uint8_t(pages >> 8),
                                   little ? std::uint8_t(pages >> 8) : std::uint8_t(pages & 0xFF)};
    std::uint32_t at = get32(header + 4);
    std::vector<std::uint8_t> entries;
    for (int page = 0; page < pages; ++page) {
        std::uint8_t two[2];
        if (at == 0 || !preadall(fd, two, sizeof two, at)) return false;
        const std::size_t count = get16(two);
        entries.resize(count * 12 + 4);
        if (!preadall(fd, entries.data(), entries.size(), static_cast<off_t>(at) + 2)) return false;
        bool found = false;
        for (std::size_t i = 0; i < count && !found; ++i) {
            const std::uint8_t* e = entries.data() + i * 12;
            if (get16(e) != TIFFTAG_PAGENUMBER) continue;
            if (get16(e + 2) != TIFF_SHORT || get32(e + 4) != 2) return false;
            if (!pwriteall(fd, total, sizeof total, static_cast<off_t>(at) + 2 + static_cast<off_t>(i * 12) + 10))
                return false;
            found = true;
        }
        if (!found) return false;
        at = get32(entries.data() + count * 12);
    }
    return at == 0;
}

// Ends the file: the totals set, the file put in place.
bool finish(writer_s& w) {
    errno = 0;
    if (w.tiff) {
        // libtiff writes what it holds and closes the descriptor.
        const bool flushed = TIFFFlush(w.tiff) != 0;
        TIFFClose(w.tiff);
        w.tiff = nullptr;
        w.fd = -1;
        if (!flushed) return writefailed(w);
        w.fd = ::open(w.target->workPath().c_str(), O_RDWR | O_CLOEXEC);
        if (w.fd < 0) return writefailed(w);
        if (!onepageafile(w.type) && !settotals(w.fd, w.pages)) return writefailed(w);
    }
    const int fd = w.fd;
    w.fd = -1;
    if (::close(fd) != 0) return writefailed(w);
    return w.target->commit() || fail(w.target->error());
}

// Whether the writer takes another page now: 0, or what the dump answers.
int mayadd(const writer_s& w) {
    if (w.pagewritten || (onepageafile(w.type) && w.pages > 0) || w.pages >= 0xFFFF) return -3;
    if (w.failed) return -4;
    return 0;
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
    lastfailure.clear();
    try {
        writer_s w;
        w.name = name;
        for (char& c : w.name)
            if (c == '\\') c = '/';
        w.target = std::make_unique<w32::userfile::Target>(w.name);
        if (!w.target->ok()) {
            fail(w.target->error());
            return 3;
        }
        w.open = true;
        w.type = type;
        w.hdpi = writer.hdpi;
        w.vdpi = writer.vdpi;
        writer = std::move(w);
    } catch (const std::bad_alloc&) {
        ulvimaging::setlasterror(ulvimaging::kErrMemory);
        return 1;
    }
    return 0;
}

ULVIMAGING_API std::int16_t qq_FaxDumpBitmap(std::uint32_t bitmap, std::int16_t, std::int16_t standard,
                                             std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                             std::uintptr_t) {
    if (!writer.open) return -1;
    const QImage* img = ulvimaging::bitmapimage(bitmap);
    if (!img || img->isNull()) return -2;
    if (const int r = mayadd(writer)) return static_cast<std::int16_t>(r);
    try {
        wpage_s& p = writer.page;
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
        if (!writebits(writer, p)) {
            writer.failed = true;
            return -4;
        }
    } catch (const std::bad_alloc&) {
        ulvimaging::setlasterror(ulvimaging::kErrMemory);
        writer.failed = true;
        return -4;
    }
    ++writer.pages;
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
    if (const int r = mayadd(writer)) return r;
    if (!codedfits(page, writer.type, writer.hdpi, writer.vdpi, standard, shownheight)) return 1;
    try {
        if (!writecoded(writer, page, standard ? 98 : writer.vdpi)) {
            writer.failed = true;
            return -4;
        }
    } catch (const std::bad_alloc&) {
        setlasterror(kErrMemory);
        writer.failed = true;
        return -4;
    }
    ++writer.pages;
    writer.pagewritten = true;
    return 0;
}

std::string faxerror() { return lastfailure; }

void faxabandon() {
    if (!writer.open) return;
    discard(writer);
    const int hdpi = writer.hdpi, vdpi = writer.vdpi;
    writer = writer_s{};
    writer.hdpi = hdpi;
    writer.vdpi = vdpi;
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
    bool ok = false;
    try {
        ok = writer.pages > 0 && !writer.failed && finish(writer);
    } catch (const std::bad_alloc&) {
        ulvimaging::setlasterror(ulvimaging::kErrMemory);
    }
    ulvimaging::faxabandon();
    return ok ? 0 : -2;
}

ULVIMAGING_API std::int16_t qq_FaxFinishFile(const char* name, std::int16_t count) {
    if (!name || count < 1) return -1;
    // Only a file is read back: a device or FIFO under the name is not waited on.
    const int fd = w32::files::openForReading(name);
    if (fd < 0) return -1;
    // Its directories are read, not the file mapped: each directory read
    // through a mapping keeps the pages around it resident (tens of
    // kilobytes a page, hundreds of megabytes for a long fax).
    TIFF* t = openquiet(name, "rm", fd);
    if (!t) {
        ::close(fd);
        return -1;
    }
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
