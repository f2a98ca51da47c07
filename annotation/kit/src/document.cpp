#include "document.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

#include "errors.h"
#include "faxtiff/tiffpage.h"
#include "paper.h"
#include "render.h"
#include "tiffread.h"
#include "ulvimaging/readahead.h"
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
// What libtiff reads: bytes in memory (the readers' fuzz entry), or a window
// of an open file (a whole file, or an image embedded in another file at an
// offset and a length), read where it lies.
struct tiffbytes_s {
    std::string data;  // in memory when fd < 0
    int fd = -1;
    std::uint64_t base = 0, length = 0;
    toff_t pos = 0;

    std::uint64_t size() const { return fd < 0 ? data.size() : length; }
};

tmsize_t bytesread(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<tiffbytes_s*>(h);
    const std::uint64_t size = m->size();
    if (n <= 0 || m->pos >= size) return 0;
    const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - m->pos);
    if (m->fd < 0) {
        std::memcpy(buf, m->data.data() + m->pos, k);
        m->pos += k;
        return static_cast<tmsize_t>(k);
    }
    std::uint64_t done = 0;
    while (done < k) {
        const ssize_t got = ::pread(m->fd, static_cast<char*>(buf) + done, static_cast<std::size_t>(k - done),
                                    static_cast<off_t>(m->base + m->pos + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    m->pos += done;
    return static_cast<tmsize_t>(done);
}
tmsize_t byteswrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t bytesseek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<tiffbytes_s*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size() : 0;
    m->pos = base + off;
    return m->pos;
}
int bytesclose(thandle_t) { return 0; }
toff_t bytessize(thandle_t h) { return static_cast<tiffbytes_s*>(h)->size(); }
int bytesmap(thandle_t, void**, toff_t*) { return 0; }
void bytesunmap(thandle_t, void*, toff_t) {}

// A file as it was when looked at: a file changed since (rewritten in place
// or replaced) differs in one of these.
struct identity_s {
    std::uint64_t device = 0, inode = 0, size = 0, modified = 0, changed = 0;
    bool operator==(const identity_s&) const = default;
};

identity_s identityof(const struct stat& st) {
    auto ns = [](const timespec& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
    };
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

struct tiffpage_s {
    int width = 0, height = 0;
    bool bilevel = false, tiled = false, fax = false, doubled = false, valid = false;
    // Bilevel pages: a file bit 1 is shown white unless `invert`; the
    // colours of the page's white and black (raster_s).
    bool invert = true;
    QRgb dark = 0xFF000000u, light = 0xFFFFFFFFu;
    std::uint64_t directory = 0;  // where its directory lies
};

// The pages of a TIFF once its directories were read: where each directory
// lies and what it describes, kept by the file's name, the window and the
// file's identity, so that opening the file again (a document whose pages
// come in turn from several faxes) reads no directory twice. The file
// itself is not kept open: the fax library opens its files exclusively.
struct tifflayout_s {
    std::vector<tiffpage_s> pages;
    std::vector<pageinfo_s> info;
};

class layoutcache_c {
public:
    std::shared_ptr<const tifflayout_s> find(const std::string& key, const identity_s& id) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            if (!(it->id == id)) {
                entries_.erase(it);
                return nullptr;
            }
            entries_.splice(entries_.begin(), entries_, it);  // the latest used first
            return entries_.front().layout;
        }
        return nullptr;
    }
    void keep(const std::string& key, const identity_s& id, std::shared_ptr<const tifflayout_s> layout) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.remove_if([&](const entry_s& e) { return e.key == key; });
        entries_.push_front({key, id, std::move(layout)});
        if (entries_.size() > kKept) entries_.pop_back();
    }

private:
    // Each entry is a few dozen bytes a page.
    static constexpr std::size_t kKept = 64;
    struct entry_s {
        std::string key;
        identity_s id;
        std::shared_ptr<const tifflayout_s> layout;
    };
    std::mutex mutex_;
    std::list<entry_s> entries_;
};

layoutcache_c& layouts() {
    static layoutcache_c cache;
    return cache;
}

// The page read ahead (readahead.h): one page of one file, read on a thread
// of its own. The file's identity is known once the thread has opened it,
// the page once it is read; a display asking for that page of that file
// waits for the read under way rather than reading the page beside it.
class aheadpage_c {
public:
    // The layouts the thread keeps outlive it.
    aheadpage_c() { layouts(); }
    ~aheadpage_c() {
        if (thread_.joinable()) thread_.join();
    }

    void start(std::string path);

    // The page `page` of the file of identity `id`, moved into out.
    bool take(const identity_s& id, int page, raster_s& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return state_ != state_e::opening; });
        if (state_ == state_e::idle || !(id_ == id) || page != kPage) return false;
        changed_.wait(lock, [this] { return state_ != state_e::reading; });
        if (state_ != state_e::kept || !(id_ == id)) return false;
        out = std::move(raster_);
        raster_ = raster_s{};
        state_ = state_e::idle;
        return true;
    }

    // The thread's steps: the file opened, then the page read (or nothing).
    void opened(const identity_s& id) {
        std::lock_guard<std::mutex> lock(mutex_);
        id_ = id;
        state_ = state_e::reading;
        changed_.notify_all();
    }
    void finish(raster_s* page) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (page) raster_ = std::move(*page);
        state_ = page ? state_e::kept : state_e::idle;
        changed_.notify_all();
    }

    bool kept() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return state_ != state_e::opening && state_ != state_e::reading; });
        return state_ == state_e::kept;
    }

    static constexpr int kPage = 0;

private:
    enum class state_e { idle, opening, reading, kept };
    std::mutex mutex_;
    std::condition_variable changed_;
    state_e state_ = state_e::idle;
    identity_s id_;
    raster_s raster_;
    std::thread thread_;
};

aheadpage_c& aheadpages() {
    static aheadpage_c store;
    return store;
}

// The fax library's page readers, one a file and thread: each remembers
// where the page it read last lies, so that pages of several faxes read in
// turn are each found from the one before in its own file. They keep no page
// between reads (unloaded once copied).
tiffpage_c& faxreader(const std::string& path) {
    struct reader_s {
        std::string path;
        std::unique_ptr<tiffpage_c> page;
    };
    static thread_local std::list<reader_s> readers;
    for (auto it = readers.begin(); it != readers.end(); ++it)
        if (it->path == path) {
            readers.splice(readers.begin(), readers, it);
            return *readers.front().page;
        }
    readers.push_front({path, std::make_unique<tiffpage_c>()});
    if (readers.size() > 16) readers.pop_back();
    return *readers.front().page;
}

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
    // Bytes in memory.
    explicit tiffsource_c(std::string bytes) {
        bytes_.data = std::move(bytes);
        open(false);
    }
    // A window of an open file (taken over), read where it lies; `path`
    // names the file, `whole` when the window is all of it. The directories
    // come from the layout cache when the file is unchanged.
    tiffsource_c(int fd, const struct stat& st, std::string path, std::uint64_t base, std::uint64_t length,
                 bool whole)
        : path_(std::move(path)), whole_(whole), id_(identityof(st)) {
        bytes_.fd = fd;
        bytes_.base = base;
        bytes_.length = length;
        key_ = path_ + ";" + std::to_string(base) + ";" + std::to_string(length);
        layout_ = layouts().find(key_, id_);
        open(layout_ != nullptr);
    }
    ~tiffsource_c() override {
        if (tif_) TIFFClose(tif_);
        if (bytes_.fd >= 0) ::close(bytes_.fd);
    }
    bool ok() const { return tif_ != nullptr; }
    const identity_s& identity() const { return id_; }

    // Whether a page may be read ahead: a bilevel page of a whole file that
    // libtiff reads. Pages of the fax library are not: it opens its files
    // exclusively, which would refuse a display's open beside it.
    bool aheadable(int page) const {
        return bytes_.fd >= 0 && whole_ && valid(page) && layout_->pages[page].bilevel && !layout_->pages[page].fax;
    }
    bool ahead(int page, raster_s& out) override { return aheadable(page) && aheadpages().take(id_, page, out); }

    std::vector<pageinfo_s> scan() override {
        if (!tif_) return {};
        if (layout_) return layout_->info;
        auto layout = std::make_shared<tifflayout_s>();
        do {
            tiffpage_s p;
            std::uint32_t w = 0, h = 0;
            std::uint16_t bps = 1, spp = 1, comp = 1, unit = RESUNIT_INCH, photometric = PHOTOMETRIC_MINISWHITE;
            std::uint32_t g3 = 0;
            float xr = 0, yr = 0;
            p.directory = TIFFCurrentDirOffset(tif_);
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
            // The fax library's page class reads pages whose set bits are
            // black, and min-is-black ones right side up.
            p.fax = p.bilevel && !p.tiled && whole_ && comp == COMPRESSION_CCITTFAX3 &&
                    !(g3 & GROUP3OPT_2DENCODING) && w == 1728 &&
                    (p.invert || photometric == PHOTOMETRIC_MINISBLACK) && p.dark == 0xFF000000u &&
                    p.light == 0xFFFFFFFFu;
            const int hd = dpi(xr, unit), vd = dpi(yr, unit);
            p.doubled = p.bilevel && vd <= 100 && (p.fax || (vd >= 1 && hd >= 150));
            p.valid = w > 0 && h > 0 && static_cast<std::int64_t>(w) * h * (p.doubled ? 2 : 1) <= kMaxPixels;
            layout->pages.push_back(p);
            pageinfo_s i;
            i.width = p.width;
            i.height = p.doubled ? p.height * 2 : p.height;
            i.hdpi = hd;
            i.vdpi = p.doubled ? vd * 2 : vd;
            i.bits = p.bilevel ? 1 : spp >= 3 ? 24 : 8;
            i.doubled = p.doubled;
            layout->info.push_back(i);
        } while (layout->info.size() < static_cast<std::size_t>(kMaxPages) && TIFFReadDirectory(tif_));
        layout_ = std::move(layout);
        current_ = -1;  // libtiff is past the directories read
        if (bytes_.fd >= 0) layouts().keep(key_, id_, layout_);
        return layout_->info;
    }

    bool decode(int page, raster_s& out, pageinfo_s& info) override {
        if (!valid(page)) return false;
        const tiffpage_s& p = layout_->pages[page];
        if (p.fax) {
            bool refused = false;
            if (decodefax(page, out, refused)) return true;
            if (refused) return false;
        }
        if (!setdirectory(page)) return false;
        if (p.bilevel) return decodebilevel(p, out);
        return decodecolour(p, out);
    }

    bool coded(int page, codedpage_s& out) override {
        // Coded lines are copied as min-is-white ones: a page whose set file
        // bits are not its dark ones (min-is-black, a palette with black at
        // index 0) is not, nor a tiled one.
        if (!valid(page) || !layout_->pages[page].bilevel || layout_->pages[page].tiled ||
            !layout_->pages[page].invert)
            return false;
        if (!setdirectory(page)) return false;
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
        c.width = layout_->pages[page].width;
        c.height = layout_->pages[page].height;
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
    // headeronly: the directories are known, none is read until a page is.
    void open(bool headeronly) {
        TIFFOpenOptions* o = quietoptions();
        const char* name = bytes_.fd < 0 ? "memory" : path_.c_str();
        tif_ = TIFFClientOpenExt(name, headeronly ? "rmh" : "rm", &bytes_, bytesread, byteswrite, bytesseek,
                                 bytesclose, bytessize, bytesmap, bytesunmap, o);
        TIFFOpenOptionsFree(o);
        current_ = headeronly ? -1 : 0;
    }

    bool valid(int page) const {
        return layout_ && page >= 0 && page < static_cast<int>(layout_->pages.size()) && layout_->pages[page].valid;
    }

    // The page's directory read from where it lies.
    bool setdirectory(int page) {
        if (page == current_) return true;
        current_ = -1;
        if (!TIFFSetSubDirectory(tif_, layout_->pages[page].directory)) return false;
        current_ = page;
        return true;
    }

    // A bilevel page's colours: min-is-black 1 white, a two-colour palette
    // its lighter colour (by luminance, qGray) on set bits and its other on
    // clear ones (index 0 the dark one when both are alike), every other
    // photometric as min-is-white.
    void bilevelcolours(std::uint16_t photometric, tiffpage_s& p) {
        p.invert = photometric != PHOTOMETRIC_MINISBLACK;
        if (photometric != PHOTOMETRIC_PALETTE) return;
        const std::vector<QRgb> colours = tiffpalette(tif_);
        if (colours.size() != 2) return;
        p.invert = qGray(colours[0]) > qGray(colours[1]);
        p.dark = colours[p.invert ? 1 : 0];
        p.light = colours[p.invert ? 0 : 1];
    }

    // Modified Huffman pages 1728 wide: the fax TIFF library's page display
    // class, which gives them at fine spacing. It reads the file by its name:
    // only while the name still leads to the file these directories are of
    // (a file replaced or rewritten since is read through libtiff, from the
    // file as it was opened). A page that gives fewer lines than it says
    // (lines of a damaged strip lost) shows them, white below, as a damaged
    // fax read through libtiff does. refused: the library knows the page
    // cannot be read faithfully (libtiff would show noise from it).
    bool decodefax(int page, raster_s& out, bool& refused) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || !(identityof(st) == id_)) return false;
        tiffpage_c& tp = faxreader(path_);
        if (!tp.load(path_.c_str(), static_cast<unsigned long>(page + 1))) {
            refused = tp.unreadable();
            return false;
        }
        const auto* fb = static_cast<const faxbitmap_s*>(tp.getdata(2));
        const tiffpage_s& p = layout_->pages[page];
        const int want = p.doubled ? p.height * 2 : p.height;
        const bool fits = fb && fb->width == 1728 && fb->height > 0 && fb->height <= want;
        if (fits) {
            out.width = fb->width;
            out.height = want;
            out.bilevel = true;
            out.stride = (fb->width + 7) / 8;
            out.bits.assign(static_cast<std::size_t>(out.stride) * out.height, 0xFF);
            for (int y = 0; y < fb->height; ++y)
                std::memcpy(out.bits.data() + static_cast<std::size_t>(y) * out.stride,
                            fb->bits + static_cast<std::size_t>(y) * fb->stride, out.stride);
            out.colour = QImage();
        }
        tp.unload();
        return fits;
    }

    bool decodebilevel(const tiffpage_s& p, raster_s& out) {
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

    bool decodecolour(const tiffpage_s& p, raster_s& out) {
        QImage img;
        if (p.tiled) {
            img = readtiledcolour(tif_, p.width, p.height);
        } else {
            std::vector<std::uint32_t> rgba(static_cast<std::size_t>(p.width) * p.height);
            if (!TIFFReadRGBAImageOriented(tif_, p.width, p.height, rgba.data(), ORIENTATION_TOPLEFT, 0)) return false;
            img = QImage(p.width, p.height, QImage::Format_RGB32);
            const rgbapaper_c paper(tif_);
            for (int y = 0; y < p.height && !img.isNull(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                const std::uint32_t* src = rgba.data() + static_cast<std::size_t>(y) * p.width;
                for (int x = 0; x < p.width; ++x) row[x] = paper(src[x]);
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
    bool whole_ = false;
    identity_s id_;
    std::string key_;
    tiffbytes_s bytes_;
    TIFF* tif_ = nullptr;
    std::shared_ptr<const tifflayout_s> layout_;
    int current_ = -1;  // the page whose directory libtiff holds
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
            out.colour = img_.hasAlphaChannel() ? overwhitepaper(img_) : img_.convertToFormat(QImage::Format_RGB32);
            if (out.colour.isNull()) return false;
        }
        return true;
    }

private:
    // An image with alpha laid over white paper.
    static QImage overwhitepaper(const QImage& img) {
        const QImage pm = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage out(img.size(), QImage::Format_RGB32);
        if (pm.isNull() || out.isNull()) return QImage();
        for (int y = 0; y < out.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(pm.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                dst[x] = overwhite(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), qAlpha(src[x]));
        }
        return out;
    }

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
bool readat(int fd, std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.resize(static_cast<std::size_t>(length));
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    return done == length;
}

std::unique_ptr<source_i> frombytes(std::string bytes) {
    switch (sniff(bytes.data(), bytes.size())) {
    case kind_e::Tiff: {
        auto s = std::make_unique<tiffsource_c>(std::move(bytes));
        if (!s->ok()) return nullptr;
        return s;
    }
    case kind_e::Other:
        return fromimagebytes(bytes);
    default:
        return nullptr;
    }
}

// A file, or the bytes at offset..offset+length of one: a TIFF read where it
// lies, another image read into memory (at most 512 MB).
// tiffonly: nothing but a TIFF is read (no other image is read into memory).
std::unique_ptr<source_i> fromfile(const reference_s& ref, bool tiffonly = false) {
    const int fd = w32::files::openForReading(ref.path);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const bool whole = ref.kind != reference_s::Embedded;
    const std::uint64_t offset = whole ? 0 : ref.offset;
    const std::uint64_t length = whole ? size : ref.length;
    std::string head;
    if (offset > size || length > size - offset || !readat(fd, offset, std::min<std::uint64_t>(8, length), head)) {
        ::close(fd);
        return nullptr;
    }
    const kind_e k = sniff(head.data(), head.size());
    if (k == kind_e::Tiff) {
        auto s = std::make_unique<tiffsource_c>(fd, st, ref.path, offset, length, whole);
        if (!s->ok()) return nullptr;
        return s;
    }
    std::string bytes;
    const bool read = !tiffonly && k == kind_e::Other && length <= kMaxBytes && readat(fd, offset, length, bytes);
    ::close(fd);
    return read ? fromimagebytes(bytes) : nullptr;
}

// The thread's work: the file's directories (kept in the layouts, for the
// display's open) and its first page.
void readpageahead(aheadpage_c& store, std::string path) {
    try {
        reference_s ref;
        ref.path = std::move(path);
        std::unique_ptr<source_i> src = fromfile(ref, true);
        auto* tiff = dynamic_cast<tiffsource_c*>(src.get());
        if (!tiff) return store.finish(nullptr);
        store.opened(tiff->identity());
        std::vector<pageinfo_s> info = tiff->scan();
        if (info.empty() || !tiff->aheadable(aheadpage_c::kPage)) return store.finish(nullptr);
        raster_s page;
        if (!tiff->decode(aheadpage_c::kPage, page, info[aheadpage_c::kPage]) || !page.bilevel)
            return store.finish(nullptr);
        store.finish(&page);
        // The page is drawn next, in bands.
        readybands();
    } catch (const std::exception&) {
        store.finish(nullptr);
    }
}

void aheadpage_c::start(std::string path) {
    std::thread done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == state_e::opening || state_ == state_e::reading) return;
        raster_ = raster_s{};  // a page no display took
        state_ = state_e::opening;
        done = std::move(thread_);
    }
    if (done.joinable()) done.join();  // it has finished its work
    std::thread read;
    try {
        read = std::thread(readpageahead, std::ref(*this), std::move(path));
    } catch (const std::exception&) {
        finish(nullptr);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    thread_ = std::move(read);
}

}  // namespace

std::unique_ptr<Document> Document::open(const reference_s& ref, std::int32_t* error) {
    std::unique_ptr<source_i> src;
    if (ref.kind == reference_s::Blank) {
        src = std::make_unique<blanksource_c>(ref);
    } else {
        src = fromfile(ref);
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
    if (!source_->ahead(current_, raster_) && !source_->decode(current_, raster_, pages_[current_])) return nullptr;
    // What was decoded is what is shown.
    pages_[current_].width = raster_.width;
    pages_[current_].height = raster_.height;
    cached_ = current_;
    ++decodes_;
    return &raster_;
}

void readahead(const std::string& path) { aheadpages().start(path); }

bool readaheadkept() { return aheadpages().kept(); }

}  // namespace ulvimaging
