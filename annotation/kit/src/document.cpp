#include "document.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "errors.h"
#include "faxtiff/tiffpage.h"
#include "tiffread.h"
#include "w32/file.h"

namespace ulvimaging {

Document::~Document() = default;

namespace {

constexpr std::uint64_t kMaxBytes = 512ull << 20;

// ---- blank pages -----------------------------------------------------------
class blanksource_c : public source_i {
public:
    explicit blanksource_c(const reference_s& r) : r_(r) {}
    std::vector<pageinfo_s> scan() override {
        pageinfo_s p{r_.width, r_.height, r_.hdpi, r_.vdpi, r_.bits};
        return std::vector<pageinfo_s>(static_cast<std::size_t>(r_.pages), p);
    }
    bool decode(int, raster_s& out, pageinfo_s& info) override {
        out.width = r_.width;
        out.height = r_.height;
        out.bilevel = r_.bits == 1;
        if (out.bilevel) {
            out.stride = (r_.width + 7) / 8;
            out.bits.assign(static_cast<std::size_t>(out.stride) * r_.height, 0xFF);
            out.colour = QImage();
        } else {
            out.colour = QImage(r_.width, r_.height, QImage::Format_RGB32);
            if (out.colour.isNull()) return false;
            out.colour.fill(0xFFFFFFFFu);
            out.bits.clear();
        }
        return true;
    }

private:
    reference_s r_;
};

// ---- TIFF ------------------------------------------------------------------
struct membuf_s {
    std::string data;
    toff_t pos = 0;
};

tmsize_t memread(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<membuf_s*>(h);
    if (m->pos >= m->data.size()) return 0;
    const auto k = std::min<toff_t>(static_cast<toff_t>(n), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t memwrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t memseek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<membuf_s*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
    m->pos = base + off;
    return m->pos;
}
int memclose(thandle_t) { return 0; }
toff_t memsize(thandle_t h) { return static_cast<membuf_s*>(h)->data.size(); }
int memmap(thandle_t, void**, toff_t*) { return 0; }
void memunmap(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFFOpenOptions* quietoptions() {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, 512 << 20);
    return o;
}

int dpi(float res, std::uint16_t unit) {
    if (!(res > 0) || res > 100000) return 0;
    if (unit == RESUNIT_CENTIMETER) res *= 2.54f;
    return static_cast<int>(std::lround(res));
}

class tiffsource_c : public source_i {
public:
    // A file (path set) or bytes in memory.
    tiffsource_c(std::string path, std::string bytes) : path_(std::move(path)) {
        TIFFOpenOptions* o = quietoptions();
        if (!path_.empty()) {
            const int fd = w32::files::openForReading(path_);
            if (fd >= 0 && !(tif_ = TIFFFdOpenExt(fd, path_.c_str(), "rm", o))) ::close(fd);
        } else {
            mem_.data = std::move(bytes);
            tif_ = TIFFClientOpenExt("memory", "rm", &mem_, memread, memwrite, memseek, memclose, memsize, memmap,
                                     memunmap, o);
        }
        TIFFOpenOptionsFree(o);
    }
    ~tiffsource_c() override {
        if (tif_) TIFFClose(tif_);
    }
    bool ok() const { return tif_ != nullptr; }

    std::vector<pageinfo_s> scan() override {
        std::vector<pageinfo_s> out;
        if (!tif_) return out;
        do {
            page_s p;
            std::uint32_t w = 0, h = 0;
            std::uint16_t bps = 1, spp = 1, comp = 1, unit = RESUNIT_INCH, photometric = PHOTOMETRIC_MINISWHITE;
            std::uint32_t g3 = 0;
            float xr = 0, yr = 0;
            TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
            TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bps);
            TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &spp);
            TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &comp);
            TIFFGetFieldDefaulted(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
            TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric);
            if (comp == COMPRESSION_CCITTFAX3) TIFFGetField(tif_, TIFFTAG_GROUP3OPTIONS, &g3);
            TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xr);
            TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yr);
            p.width = static_cast<int>(std::min<std::uint32_t>(w, 1u << 30));
            p.height = static_cast<int>(std::min<std::uint32_t>(h, 1u << 30));
            p.bilevel = bps == 1 && spp == 1;
            p.tiled = TIFFIsTiled(tif_) != 0;
            if (p.bilevel) bilevelcolours(photometric, p);
            // The fax library's page class reads min-is-white pages only.
            p.fax = p.bilevel && !p.tiled && !path_.empty() && comp == COMPRESSION_CCITTFAX3 &&
                    !(g3 & GROUP3OPT_2DENCODING) && w == 1728 && p.invert && p.dark == 0xFF000000u &&
                    p.light == 0xFFFFFFFFu;
            const int hd = dpi(xr, unit), vd = dpi(yr, unit);
            p.doubled = p.bilevel && vd <= 100 && (p.fax || (vd >= 1 && hd >= 150));
            p.valid = w > 0 && h > 0 && static_cast<std::int64_t>(w) * h * (p.doubled ? 2 : 1) <= kMaxPixels;
            pages_.push_back(p);
            pageinfo_s i;
            i.width = p.width;
            i.height = p.doubled ? p.height * 2 : p.height;
            i.hdpi = hd;
            i.vdpi = p.doubled ? vd * 2 : vd;
            i.bits = p.bilevel ? 1 : spp >= 3 ? 24 : 8;
            i.doubled = p.doubled;
            out.push_back(i);
        } while (out.size() < static_cast<std::size_t>(kMaxPages) && TIFFReadDirectory(tif_));
        return out;
    }

    bool decode(int page, raster_s& out, pageinfo_s& info) override {
        if (page < 0 || page >= static_cast<int>(pages_.size()) || !pages_[page].valid) return false;
        const page_s& p = pages_[page];
        if (p.fax && decodefax(page, out)) return true;
        if (!TIFFSetDirectory(tif_, static_cast<tdir_t>(page))) return false;
        if (p.bilevel) return decodebilevel(p, out);
        return decodecolour(p, out);
    }

    bool coded(int page, codedpage_s& out) override {
        // Coded lines are copied as min-is-white ones: a page whose set file
        // bits are not its dark ones (min-is-black, a palette with black at
        // index 0) is not, nor a tiled one.
        if (page < 0 || page >= static_cast<int>(pages_.size()) || !pages_[page].valid || !pages_[page].bilevel ||
            pages_[page].tiled || !pages_[page].invert)
            return false;
        if (!TIFFSetDirectory(tif_, static_cast<tdir_t>(page))) return false;
        std::uint16_t comp = 1, order = FILLORDER_MSB2LSB, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &comp);
        if (comp != COMPRESSION_CCITTFAX3 && comp != COMPRESSION_CCITTFAX4) return false;
        codedpage_s c;
        std::uint32_t rows = 0;
        float xr = 0, yr = 0;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_FILLORDER, &order);
        TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows);
        TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xr);
        TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yr);
        if (comp == COMPRESSION_CCITTFAX3) TIFFGetField(tif_, TIFFTAG_GROUP3OPTIONS, &c.t4options);
        else TIFFGetField(tif_, TIFFTAG_GROUP4OPTIONS, &c.t6options);
        c.width = pages_[page].width;
        c.height = pages_[page].height;
        c.xdpi = dpi(xr, unit);
        c.ydpi = dpi(yr, unit);
        c.compression = comp;
        c.fillorder = order;
        c.photometric = photometric;
        c.rowsperstrip = std::min<std::uint32_t>(rows, static_cast<std::uint32_t>(c.height));
        const std::uint32_t strips = TIFFNumberOfStrips(tif_);
        std::uint64_t total = 0;
        for (std::uint32_t i = 0; i < strips; ++i) {
            const tmsize_t size = TIFFRawStripSize(tif_, i);
            total += static_cast<std::uint64_t>(size > 0 ? size : 0);
            if (size <= 0 || total > kMaxBytes) return false;
            std::vector<std::uint8_t> strip(static_cast<std::size_t>(size));
            if (TIFFReadRawStrip(tif_, i, strip.data(), size) != size) return false;
            c.strips.push_back(std::move(strip));
        }
        out = std::move(c);
        return true;
    }

private:
    struct page_s {
        int width = 0, height = 0;
        bool bilevel = false, tiled = false, fax = false, doubled = false, valid = false;
        // Bilevel pages: a file bit 1 is shown white unless `invert`; the
        // colours of the page's white and black (raster_s).
        bool invert = true;
        QRgb dark = 0xFF000000u, light = 0xFFFFFFFFu;
    };

    // A bilevel page's colours: min-is-black 1 white, a two-colour palette
    // its lighter colour (by luminance, qGray) on set bits and its other on
    // clear ones (index 0 the dark one when both are alike), every other
    // photometric as min-is-white.
    void bilevelcolours(std::uint16_t photometric, page_s& p) {
        p.invert = photometric != PHOTOMETRIC_MINISBLACK;
        if (photometric != PHOTOMETRIC_PALETTE) return;
        const std::vector<QRgb> colours = tiffpalette(tif_);
        if (colours.size() != 2) return;
        p.invert = qGray(colours[0]) > qGray(colours[1]);
        p.dark = colours[p.invert ? 1 : 0];
        p.light = colours[p.invert ? 0 : 1];
    }

    // Modified Huffman pages 1728 wide: the fax TIFF library's page display
    // class, which gives them at fine spacing.
    bool decodefax(int page, raster_s& out) {
        tiffpage_c& tp = faxpages_;
        if (!tp.load(path_.c_str(), static_cast<unsigned long>(page + 1))) return false;
        const auto* fb = static_cast<const faxbitmap_s*>(tp.getdata(2));
        const int want = pages_[page].doubled ? pages_[page].height * 2 : pages_[page].height;
        if (!fb || fb->width != 1728 || fb->height != want) return false;
        out.width = fb->width;
        out.height = fb->height;
        out.bilevel = true;
        out.stride = (fb->width + 7) / 8;
        out.bits.resize(static_cast<std::size_t>(out.stride) * out.height);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.bits.data() + static_cast<std::size_t>(y) * out.stride,
                        fb->bits + static_cast<std::size_t>(y) * fb->stride, out.stride);
        out.colour = QImage();
        return true;
    }

    bool decodebilevel(const page_s& p, raster_s& out) {
        const int stride = (p.width + 7) / 8;
        const int rep = p.doubled ? 2 : 1;
        out.width = p.width;
        out.height = p.height * rep;
        out.bilevel = true;
        out.stride = stride;
        out.bits.assign(static_cast<std::size_t>(stride) * out.height, 0xFF);
        out.colour = QImage();
        out.dark = p.dark;
        out.light = p.light;
        const std::size_t rowbytes = static_cast<std::size_t>(stride) * rep;
        int rows = p.height;
        if (p.tiled) {
            // A tile that cannot be read stays white.
            if (!readtiledbits(tif_, p.width, p.height, p.invert, out.bits.data(), rowbytes)) return false;
        } else {
            const tmsize_t linesize = TIFFScanlineSize(tif_);
            if (linesize < stride) return false;
            std::vector<std::uint8_t> line(static_cast<std::size_t>(linesize));
            for (int y = 0; y < p.height; ++y) {
                // A damaged fax shows what was read before the damage, white after it.
                if (TIFFReadScanline(tif_, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                    if (y == 0) return false;
                    rows = y;
                    break;
                }
                std::uint8_t* row = out.bits.data() + static_cast<std::size_t>(y) * rowbytes;
                for (int i = 0; i < stride; ++i) row[i] = p.invert ? static_cast<std::uint8_t>(~line[i]) : line[i];
            }
        }
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row = out.bits.data() + static_cast<std::size_t>(y) * rowbytes;
            if (p.width & 7) row[stride - 1] |= static_cast<std::uint8_t>(0xFF >> (p.width & 7));
            if (rep == 2) std::memcpy(row + stride, row, stride);
        }
        return true;
    }

    bool decodecolour(const page_s& p, raster_s& out) {
        QImage img;
        if (p.tiled) {
            img = readtiledcolour(tif_, p.width, p.height);
        } else {
            std::vector<std::uint32_t> rgba(static_cast<std::size_t>(p.width) * p.height);
            if (!TIFFReadRGBAImageOriented(tif_, p.width, p.height, rgba.data(), ORIENTATION_TOPLEFT, 0)) return false;
            img = QImage(p.width, p.height, QImage::Format_RGB32);
            for (int y = 0; y < p.height && !img.isNull(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                const std::uint32_t* src = rgba.data() + static_cast<std::size_t>(y) * p.width;
                for (int x = 0; x < p.width; ++x)
                    row[x] = qRgb(TIFFGetR(src[x]), TIFFGetG(src[x]), TIFFGetB(src[x]));
            }
        }
        if (img.isNull()) return false;
        out.width = p.width;
        out.height = p.height;
        out.bilevel = false;
        out.bits.clear();
        out.colour = std::move(img);
        return true;
    }

    std::string path_;
    membuf_s mem_;
    TIFF* tif_ = nullptr;
    tiffpage_c faxpages_;  // keeps the file open from page to page
    std::vector<page_s> pages_;
};

// ---- BMP and PNG -------------------------------------------------------------
class qimagesource_c : public source_i {
public:
    explicit qimagesource_c(QImage img) : img_(std::move(img)) {}
    std::vector<pageinfo_s> scan() override {
        pageinfo_s i;
        i.width = img_.width();
        i.height = img_.height();
        auto todpi = [](int dpm) { return dpm > 0 ? static_cast<int>(std::lround(dpm * 0.0254)) : 0; };
        i.hdpi = todpi(img_.dotsPerMeterX());
        i.vdpi = todpi(img_.dotsPerMeterY());
        i.bits = img_.depth() == 1 ? 1 : (img_.isGrayscale() || img_.depth() <= 8) ? 8 : 24;
        return {i};
    }
    bool decode(int, raster_s& out, pageinfo_s&) override {
        out.width = img_.width();
        out.height = img_.height();
        if (img_.depth() == 1) {
            // Its two colours as a TIFF page's palette: the lighter one white.
            const QImage mono = img_.convertToFormat(QImage::Format_Mono);
            QRgb c0 = mono.colorCount() > 0 ? mono.color(0) : qRgb(0, 0, 0);
            QRgb c1 = mono.colorCount() > 1 ? mono.color(1) : qRgb(255, 255, 255);
            const bool lightzero = qGray(c0) > qGray(c1);
            out.bilevel = true;
            out.stride = (out.width + 7) / 8;
            out.bits.assign(static_cast<std::size_t>(out.stride) * out.height, 0xFF);
            for (int y = 0; y < out.height; ++y) {
                const uchar* src = mono.constScanLine(y);
                for (int x = 0; x < out.width; ++x)
                    if (static_cast<bool>((src[x >> 3] >> (7 - (x & 7))) & 1) == lightzero)
                        out.bits[static_cast<std::size_t>(y) * out.stride + (x >> 3)] &=
                            static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
            }
            out.dark = (lightzero ? c1 : c0) | 0xFF000000u;
            out.light = (lightzero ? c0 : c1) | 0xFF000000u;
            out.colour = QImage();
        } else {
            out.bilevel = false;
            out.bits.clear();
            out.colour = img_.convertToFormat(QImage::Format_RGB32);
        }
        return true;
    }

private:
    QImage img_;
};

std::unique_ptr<source_i> fromimagebytes(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(512);
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<std::int64_t>(size.width()) * size.height() > kMaxPixels) return nullptr;
    QImage img = reader.read();
    if (img.isNull()) return nullptr;
    return std::make_unique<qimagesource_c>(std::move(img));
}

enum class kind_e { None, Tiff, Other };

kind_e sniff(const char* head, std::size_t n) {
    if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0 ||
                   std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0))
        return kind_e::Tiff;
    if (n >= 2 && std::memcmp(head, "BM", 2) == 0) return kind_e::Other;
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return kind_e::Other;
    return kind_e::None;
}

// Images come from folders that others write: a FIFO or device in a file's
// place is refused by the open, which never waits for it.
bool readrange(const std::string& path, std::uint64_t offset, std::uint64_t length, std::string& out) {
    const int fd = w32::files::openForReading(path);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    const auto size = ok ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (length == 0) length = size - std::min(offset, size);
    ok = ok && offset <= size && length <= size - offset && length <= kMaxBytes;
    std::uint64_t done = 0;
    if (ok) out.resize(static_cast<std::size_t>(length));
    while (ok && done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return ok && done == length;
}

std::unique_ptr<source_i> frombytes(std::string bytes) {
    switch (sniff(bytes.data(), bytes.size())) {
    case kind_e::Tiff: {
        auto s = std::make_unique<tiffsource_c>(std::string(), std::move(bytes));
        if (!s->ok()) return nullptr;
        return s;
    }
    case kind_e::Other:
        return fromimagebytes(bytes);
    default:
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<Document> Document::open(const reference_s& ref, std::int32_t* error) {
    std::unique_ptr<source_i> src;
    if (ref.kind == reference_s::Blank) {
        src = std::make_unique<blanksource_c>(ref);
    } else if (ref.kind == reference_s::Embedded) {
        std::string bytes;
        if (readrange(ref.path, ref.offset, ref.length, bytes)) src = frombytes(std::move(bytes));
    } else {
        std::string head;
        struct stat st {};
        if (::stat(ref.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && readrange(ref.path, 0, std::min<std::uint64_t>(8, st.st_size), head)) {
            const kind_e k = sniff(head.data(), head.size());
            if (k == kind_e::Tiff) {
                auto s = std::make_unique<tiffsource_c>(ref.path, std::string());
                if (s->ok()) src = std::move(s);
            } else if (k == kind_e::Other) {
                std::string bytes;
                if (readrange(ref.path, 0, 0, bytes)) src = fromimagebytes(bytes);
            }
        }
    }
    if (!src) {
        *error = kErrOpen;
        return nullptr;
    }
    std::unique_ptr<Document> d(new Document);
    d->pages_ = src->scan();
    d->source_ = std::move(src);
    if (d->pages_.empty()) {
        *error = kErrOpen;
        return nullptr;
    }
    if (!d->select(ref.page)) {
        *error = kErrPage;
        return nullptr;
    }
    return d;
}

std::unique_ptr<Document> Document::openbytes(std::string bytes, std::int32_t* error) {
    auto src = frombytes(std::move(bytes));
    if (!src) {
        *error = kErrOpen;
        return nullptr;
    }
    std::unique_ptr<Document> d(new Document);
    d->pages_ = src->scan();
    d->source_ = std::move(src);
    if (d->pages_.empty()) {
        *error = kErrOpen;
        return nullptr;
    }
    return d;
}

bool Document::select(int page) {
    if (page < 0 || page >= pages()) return false;
    current_ = page;
    return true;
}

bool Document::coded(codedpage_s& out) { return source_->coded(current_, out); }

const raster_s* Document::raster() {
    if (cached_ == current_) return &raster_;
    cached_ = -1;
    raster_.dark = 0xFF000000u;
    raster_.light = 0xFFFFFFFFu;
    if (!source_->decode(current_, raster_, pages_[current_])) return nullptr;
    // What was decoded is what is shown.
    pages_[current_].width = raster_.width;
    pages_[current_].height = raster_.height;
    cached_ = current_;
    return &raster_;
}

}  // namespace ulvimaging
