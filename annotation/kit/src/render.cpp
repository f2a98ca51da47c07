#include "render.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "reference.h"
#include "ulvimaging/wholeimage.h"

namespace ulvimaging {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

inline bool white(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Grey of a covered block with w white pixels out of n, darkened by level.
// A page has only a few block sizes, so each size's greys are worked out once.
class greytable_c {
public:
    explicit greytable_c(int level) : power_(level <= 2 ? 1.0 : level == 3 ? 1.5 : level == 4 ? 2.0 : 3.0) {}
    QRgb grey(int w, int n) {
        if (static_cast<std::size_t>(n) >= tables_.size()) tables_.resize(static_cast<std::size_t>(n) + 1);
        std::vector<QRgb>& t = tables_[static_cast<std::size_t>(n)];
        if (t.empty()) {
            t.resize(static_cast<std::size_t>(n) + 1);
            for (int i = 0; i <= n; ++i) {
                const int g = static_cast<int>(std::lround(std::pow(static_cast<double>(i) / n, power_) * 255));
                t[static_cast<std::size_t>(i)] = qRgb(g, g, g);
            }
        }
        return t[static_cast<std::size_t>(w)];
    }

private:
    double power_;
    std::vector<std::vector<QRgb>> tables_;
};

// 100 % across and down: each byte becomes eight pixels.
void expand(const raster_s& page, QImage& out) {
    static const auto table = [] {
        std::array<std::array<QRgb, 8>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) t[b][i] = (b >> (7 - i)) & 1 ? kWhite : kBlack;
        return t;
    }();
    const int whole = page.width / 8;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* src = page.bits.data() + static_cast<std::size_t>(y) * page.stride;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int i = 0; i < whole; ++i) std::memcpy(dst + i * 8, table[src[i]].data(), sizeof(QRgb) * 8);
        for (int x = whole * 8; x < page.width; ++x) dst[x] = white(src, x) ? kWhite : kBlack;
    }
}

// Every pixel of the row's first `width` columns is white.
bool rowwhite(const std::uint8_t* row, int width) {
    const int whole = width >> 3;
    int i = 0;
    for (; i + 8 <= whole; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + i, sizeof word);
        if (word != ~std::uint64_t{0}) return false;
    }
    for (; i < whole; ++i)
        if (row[i] != 0xFF) return false;
    const int rest = width & 7;
    return rest == 0 || (row[whole] | (0xFFu >> rest)) == 0xFFu;
}

// Adds a byte's set bits, one a column, to its eight columns' counts: the
// bits go as eight 16-bit lanes in two words at once.
inline void addlanes(std::uint16_t* counts, std::uint8_t bits) {
    static const auto spread = [] {
        std::array<std::array<std::uint64_t, 2>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                t[b][i / 4] |= static_cast<std::uint64_t>((b >> (7 - i)) & 1) << (16 * (i % 4));
        return t;
    }();
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t lanes[2];
        std::memcpy(lanes, counts, sizeof lanes);
        lanes[0] += spread[bits][0];
        lanes[1] += spread[bits][1];
        std::memcpy(counts, lanes, sizeof lanes);
    } else {
        for (int k = 0; k < 8; ++k) counts[k] = static_cast<std::uint16_t>(counts[k] + ((bits >> (7 - k)) & 1));
    }
}

// Adds a row's white pixels, one a column, to the column counts.
void addwhites(const std::uint8_t* row, int bytes, std::uint16_t* counts) {
    for (int i = 0; i < bytes; ++i)
        if (row[i] != 0) addlanes(counts + 8 * i, row[i]);
}

// A bilevel page at any scale. Each target pixel covers the source block
// [x0, x1) x [y0, y1): at level 0 its top-left pixel, at 1 white only when
// the whole block is, above that a grey by its share of white. The block's
// source rows are summed column by column first, then the columns of each
// block from their running sum; a row of white pixels only (most of a fax)
// is counted without being read again.
void anyscale(const raster_s& page, int tw, int th, int level, QImage& out) {
    // Source columns of each target column: [x0[x], x1[x]).
    std::vector<int> x0(tw), x1(tw);
    for (int x = 0; x < tw; ++x) {
        x0[x] = static_cast<int>(static_cast<std::int64_t>(x) * page.width / tw);
        x1[x] = std::max(x0[x] + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * page.width / tw));
    }
    const int bytes = (page.width + 7) / 8, lanes = bytes * 8;
    constexpr int kLaneRows = 0xFFFF;  // rows a 16-bit count holds
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(lanes));
    std::vector<std::uint32_t> wide;  // the counts of blocks taller than a lane holds
    std::vector<std::int64_t> before(static_cast<std::size_t>(page.width) + 1);  // whites of columns [0, p)
    std::vector<std::int8_t> blank(static_cast<std::size_t>(page.height), -1);   // row all white: 1, not: 0
    greytable_c grey(level);
    for (int y = 0; y < th; ++y) {
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * page.height / th);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * page.height / th));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::uint8_t* first = page.bits.data() + static_cast<std::size_t>(y0) * page.stride;
        if (level == 0) {
            for (int x = 0; x < tw; ++x) dst[x] = white(first, x0[x]) ? kWhite : kBlack;
            continue;
        }
        int whiterows = 0, counted = 0;
        bool any = false, widened = false;
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = page.bits.data() + static_cast<std::size_t>(sy) * page.stride;
            std::int8_t& b = blank[static_cast<std::size_t>(sy)];
            if (b < 0) b = rowwhite(row, page.width) ? 1 : 0;
            if (b) {
                ++whiterows;
                continue;
            }
            if (!any) std::fill(counts.begin(), counts.end(), std::uint16_t{0});
            any = true;
            addwhites(row, bytes, counts.data());
            if (++counted == kLaneRows) {
                if (!widened) wide.assign(static_cast<std::size_t>(lanes), 0);
                widened = true;
                for (int i = 0; i < lanes; ++i) wide[static_cast<std::size_t>(i)] += counts[static_cast<std::size_t>(i)];
                std::fill(counts.begin(), counts.end(), std::uint16_t{0});
                counted = 0;
            }
        }
        if (!any) {
            // A block of white rows is white at every level.
            std::fill(dst, dst + tw, kWhite);
            continue;
        }
        for (int i = 0; i < page.width; ++i)
            before[static_cast<std::size_t>(i) + 1] = before[static_cast<std::size_t>(i)] +
                                                      counts[static_cast<std::size_t>(i)] +
                                                      (widened ? wide[static_cast<std::size_t>(i)] : 0);
        const std::int64_t rows = y1 - y0;
        for (int x = 0; x < tw; ++x) {
            const int across = x1[x] - x0[x];
            const std::int64_t w = before[static_cast<std::size_t>(x1[x])] - before[static_cast<std::size_t>(x0[x])] +
                                   static_cast<std::int64_t>(whiterows) * across;
            const std::int64_t n = rows * across;
            if (w == n)
                dst[x] = kWhite;
            else if (level == 1)
                dst[x] = kBlack;
            else
                dst[x] = grey.grey(static_cast<int>(w), static_cast<int>(n));
        }
    }
}

// Adds a row's black pixels, one a column, to the column counts and notes
// each byte it meets first in `touched`. Bytes of white only, most of a
// fax, are passed over eight at a time.
void addblacks(const std::uint8_t* row, int bytes, std::uint16_t* counts, std::uint8_t* marked,
               std::vector<int>& touched) {
    int i = 0;
    for (;;) {
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + i, sizeof word);
            if (word != ~std::uint64_t{0}) break;
        }
        if (i >= bytes) return;
        for (const int end = std::min(bytes, i + 8); i < end; ++i) {
            if (row[i] == 0xFF) continue;
            if (!marked[i]) {
                marked[i] = 1;
                touched.push_back(i);
            }
            addlanes(counts + 8 * i, static_cast<std::uint8_t>(~row[i]));
        }
    }
}

// A bilevel page made smaller across (and at any scale down), as anyscale
// draws it, pixel for pixel. The target columns then split the source
// columns between them, so a block's black pixels are counted where they
// are and summed into their target columns; a row starts white and only
// the columns with black are worked out. What a fax mostly is, white, costs
// a word compare.
void downscale(const raster_s& page, int tw, int th, int level, std::uint8_t* bits, qsizetype stride, int ybegin,
               int yend) {
    const int bytes = (page.width + 7) / 8;
    std::vector<int> target(static_cast<std::size_t>(page.width));  // target column of each source column
    std::vector<int> across(static_cast<std::size_t>(tw));           // source columns of each target column
    for (int x = 0; x < tw; ++x) {
        const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * page.width / tw);
        const int x1 = static_cast<int>(static_cast<std::int64_t>(x + 1) * page.width / tw);
        across[static_cast<std::size_t>(x)] = x1 - x0;
        for (int c = x0; c < x1; ++c) target[static_cast<std::size_t>(c)] = x;
    }
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(bytes) * 8);
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(bytes));
    std::vector<int> touched, shaded;
    std::vector<std::uint32_t> blacks(static_cast<std::size_t>(tw));
    std::vector<std::int8_t> blank(static_cast<std::size_t>(page.height), -1);  // row all white: 1, not: 0
    greytable_c grey(level);
    for (int y = ybegin; y < yend; ++y) {
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * page.height / th);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * page.height / th));
        auto* dst = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * stride);
        std::fill(dst, dst + tw, kWhite);
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = page.bits.data() + static_cast<std::size_t>(sy) * page.stride;
            std::int8_t& b = blank[static_cast<std::size_t>(sy)];
            if (b < 0) b = rowwhite(row, page.width) ? 1 : 0;
            if (!b) addblacks(row, bytes, counts.data(), marked.data(), touched);
        }
        if (touched.empty()) continue;  // a block of white rows is white at every level
        for (int i : touched) {
            marked[static_cast<std::size_t>(i)] = 0;
            std::uint16_t* lane = counts.data() + 8 * static_cast<std::size_t>(i);
            for (int k = 0; k < 8; ++k) {
                const int c = 8 * i + k;
                if (lane[k] == 0 || c >= page.width) continue;  // the last byte's bits past the page are not counted
                std::uint32_t& n = blacks[static_cast<std::size_t>(target[static_cast<std::size_t>(c)])];
                if (n == 0) shaded.push_back(target[static_cast<std::size_t>(c)]);
                n += lane[k];
            }
            std::fill(lane, lane + 8, std::uint16_t{0});
        }
        touched.clear();
        const std::int64_t rows = y1 - y0;
        for (int x : shaded) {
            std::uint32_t& n = blacks[static_cast<std::size_t>(x)];
            const std::int64_t all = rows * across[static_cast<std::size_t>(x)];
            dst[x] = level == 1 ? kBlack : grey.grey(static_cast<int>(all - n), static_cast<int>(all));
            n = 0;
        }
        shaded.clear();
    }
}

// How many threads a large image is drawn on, and how many parts each of
// them takes on average: a thread held up holds back one small part.
int bandcount() { return std::clamp(QThread::idealThreadCount(), 1, 4); }
constexpr int kPartsPerThread = 4;

// The threads a page drawn ahead for a thread that goes on meanwhile is
// drawn on: one core fewer than the machine has, so that thread keeps a core
// (on two cores the page is drawn on one pool thread beside it); the thread
// joins in when it comes to the page.
int aheadcount() { return std::clamp(QThread::idealThreadCount() - 1, 1, bandcount()); }

// Draws rows [0, rows) by `draw(first, end)`: a large image in parts that
// this thread and the threads of Qt's pool it can have at once take in
// turn, as Qt's own image scaling uses the pool (a page drawn ahead, told
// to `share`, on aheadcount() threads). False when a part could not be
// drawn (no memory for its counts).
bool inbands(int rows, std::int64_t pixels, std::function<void(int, int)> draw, const bandshare_f* share) {
    constexpr std::int64_t kBandPixels = 256 * 1024;
    if (pixels < kBandPixels) {
        try {
            draw(0, rows);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    const int threads = share ? aheadcount() : bandcount();
    const auto work = std::make_shared<bandwork_c>(std::move(draw), rows, std::min(rows, threads * kPartsPerThread));
    if (share) (*share)(work);
    // Once the parts are shared, this thread may not leave before finish():
    // a helper the pool has no memory for is one thread fewer.
    try {
        for (int i = 1; i < threads; ++i)
            if (!QThreadPool::globalInstance()->tryStart([work] { work->help(); })) break;
    } catch (const std::bad_alloc&) {
    }
    work->help();
    return work->finish();
}

// A scaled bilevel page: at level 0 each target pixel is the top-left
// pixel of its source block, at 1 white only when the whole block is,
// above that a grey by its share of white.
QImage renderbilevel(const raster_s& page, int tw, int th, int level, QImage* reuse, const bandshare_f* share) {
    // Blocks up to 0xFFFF rows keep each column's count within its lane.
    const bool smaller = !(tw == page.width && th == page.height) && level > 0 && tw <= page.width &&
                         page.height / th < 0xFFFF;
    QImage out;
    if (reuse && reuse->size() == QSize(tw, th) && reuse->format() == QImage::Format_RGB32 && reuse->isDetached())
        out = std::move(*reuse);  // every pixel is drawn below
    else
        out = wholeimage(tw, th, !smaller);  // a smaller page is drawn in bands
    if (out.isNull()) return out;
    if (tw == page.width && th == page.height) {
        expand(page, out);
    } else if (smaller) {
        std::uint8_t* bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        if (!inbands(th, static_cast<std::int64_t>(tw) * th,
                     [&](int first, int end) { downscale(page, tw, th, level, bits, stride, first, end); }, share))
            return QImage();
    } else {
        anyscale(page, tw, th, level, out);
    }
    return out;
}

// A bilevel page at 100 % in black and white, one bit a pixel, turned.
QImage bilevelbits(const raster_s& page, int rotation, QRgb first, QRgb second) {
    QImage out(page.width, page.height, QImage::Format_Mono);
    if (out.isNull()) return out;
    out.setColorTable({first, second});
    // A set bit of the page is white.
    const std::uint8_t flip = second == kWhite ? 0 : 0xFF;
    const std::size_t bytes = static_cast<std::size_t>(page.width + 7) / 8;
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* src = page.bits.data() + static_cast<std::size_t>(y) * page.stride;
        std::uint8_t* dst = out.scanLine(y);
        for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(src[i] ^ flip);
    }
    if (rotation & 3) out = out.transformed(QTransform().rotate(90.0 * (rotation & 3)));
    if (!out.isNull() && out.format() != QImage::Format_Mono) out = QImage();
    return out;
}

// A bilevel page rendered in black, white and greys, shown in its own two
// colours: each grey the mix of them by its share of white.
void incolours(QImage& img, QRgb dark, QRgb light) {
    std::array<QRgb, 256> mix{};
    for (int g = 0; g < 256; ++g) {
        auto channel = [g](int d, int l) { return d + static_cast<int>(std::lround((l - d) * g / 255.0)); };
        mix[g] = qRgb(channel(qRed(dark), qRed(light)), channel(qGreen(dark), qGreen(light)),
                      channel(qBlue(dark), qBlue(light)));
    }
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) row[x] = mix[qRed(row[x])];
    }
}

// The display pipeline; a bilevel page in black and white unless `owncolours`.
QImage render(const raster_s& page, const renderoptions_s& o, QImage* reuse, bool owncolours,
              const bandshare_f* share = nullptr) {
    const QSize size = rendersize(page, o);
    if (size.isEmpty()) return QImage();
    const int tw = size.width(), th = size.height();
    QImage out;
    if (page.bilevel) {
        out = renderbilevel(page, tw, th, o.level, (o.rotation & 3) ? nullptr : reuse, share);
        if (!out.isNull() && owncolours && ((page.dark | 0xFF000000u) != kBlack || (page.light | 0xFF000000u) != kWhite))
            incolours(out, page.dark, page.light);
    } else if (tw == page.width && th == page.height) {
        out = page.colour;
    } else {
        out = page.colour.scaled(tw, th, Qt::IgnoreAspectRatio,
                                 o.level >= 2 ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    if (out.isNull()) return out;
    if (o.rotation & 3) out = out.transformed(QTransform().rotate(90.0 * (o.rotation & 3)));
    if (out.format() != QImage::Format_RGB32) out = out.convertToFormat(QImage::Format_RGB32);
    return out;
}

}  // namespace

bandwork_c::bandwork_c(std::function<void(int, int)> draw, int rows, int parts)
    : draw_(std::move(draw)), rows_(rows), parts_(std::max(1, parts)) {}

void bandwork_c::help() {
    for (;;) {
        const int i = next_.fetch_add(1);
        if (i >= parts_) return;
        bool drawn = true;
        try {
            draw_(static_cast<int>(static_cast<std::int64_t>(rows_) * i / parts_),
                  static_cast<int>(static_cast<std::int64_t>(rows_) * (i + 1) / parts_));
        } catch (...) {
            // Whatever a part throws stays on its thread: the part is
            // counted, failed, so that finish() ends.
            drawn = false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!drawn) failed_ = true;
        if (++done_ == parts_) finished_.notify_all();
    }
}

bool bandwork_c::finish() {
    // Unbounded: every part not done is in the hands of a thread drawing it,
    // and `draw` may not go before it is done.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_ == parts_; });
    return !failed_;
}

QImage rendertwocolours(const raster_s& page, const renderoptions_s& o, QRgb first, QRgb second, bool& others) {
    others = false;
    first |= 0xFF000000u;
    second |= 0xFF000000u;
    const bool blackwhite = (first == kBlack && second == kWhite) || (first == kWhite && second == kBlack);
    // In black and white a bilevel page is its bits, whatever colours it is
    // shown in.
    if (page.bilevel && blackwhite && o.scale == 100 && o.stretch == 100)
        return bilevelbits(page, o.rotation, first, second);
    const QImage rgb = render(page, o, nullptr, !blackwhite);
    if (rgb.isNull()) return rgb;
    QImage out(rgb.width(), rgb.height(), QImage::Format_Mono);
    if (out.isNull()) return out;
    out.setColorTable({first, second});
    const int w = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* dst = out.scanLine(y);
        std::memset(dst, 0, static_cast<std::size_t>(w + 7) / 8);
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x] | 0xFF000000u;
            if (c == second && c != first) {
                dst[x >> 3] = static_cast<std::uint8_t>(dst[x >> 3] | (0x80 >> (x & 7)));
            } else if (c != first) {
                others = true;
                return QImage();
            }
        }
    }
    return out;
}

QSize rendersize(const raster_s& page, const renderoptions_s& o) {
    const std::int64_t tw = std::max<std::int64_t>(1, static_cast<std::int64_t>(page.width) * o.scale / 100);
    const std::int64_t th =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(page.height) * o.scale * o.stretch / 10000);
    if (tw * th > kMaxPixels) return QSize();
    return QSize(static_cast<int>(tw), static_cast<int>(th));
}

QImage renderpage(const raster_s& page, const renderoptions_s& o, QImage* reuse, const bandshare_f* share) {
    return render(page, o, reuse, true, share);
}

void readybands() {
    // As many threads as a page drawn ahead on the pool uses: its own and
    // its helpers'. Each task holds its thread a few milliseconds at most, until
    // the others have started, so that each starts a thread of its own; the
    // page is drawn long after, so none stands in the way of its bands.
    struct gate_s {
        QSemaphore arrived, go;
    };
    const auto gate = std::make_shared<gate_s>();
    int started = 0;
    for (int i = 0; i < aheadcount(); ++i)
        if (QThreadPool::globalInstance()->tryStart([gate] {
                gate->arrived.release();
                gate->go.tryAcquire(1, 5);
            }))
            ++started;
    gate->arrived.tryAcquire(started, 5);
    gate->go.release(started);
}

}  // namespace ulvimaging
