// A page's objects drawn a band of rows at a time.
#include "pagedraw.h"

#include "vad32an_pagedraw.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "model.h"
#include "raster.h"
#include "surface.h"

namespace vad32an {

namespace {

constexpr int64_t kBandPixels = int64_t(1) << 20;

// A part of the page that objects reach (inclusive; left on a byte of a
// one-bit row).
struct Area {
  int first, last;
  int left, right;
};

bool burnt(uint16_t type, const ann_field_data& field) {
  return typeFamily(type) >= 0 && !(type == ANN_TYPE_POSTIT && field.number != 0);
}

// An object of the session's page that its drawing shows: on a one-bit
// page only what is burnt in.
bool drawable(const Session& s, const AnnObject& o) {
  return o.page == s.curPage && o.viewMode != 1 && typeFamily(o.objType) >= 0 &&
         (!s.oneBitTarget || burnt(o.objType, o.field));
}

// Pages with more distinct object edges than this are drawn in runs of rows.
constexpr size_t kMostEdges = 256;

// Parts of the page that hold every pixel the current page's objects reach,
// no two sharing a pixel or a byte of a one-bit row: the page cut into
// slabs of rows at the objects' top and bottom edges, each slab into the
// column spans its objects reach. With many objects, runs of rows across
// the columns they reach.
std::vector<Area> objectAreas(const Session& s, int width, int height) {
  std::vector<Area> boxes;
  for (uint32_t h = s.list; h;) {
    const AnnObject* o = objects().get(h);
    if (!o) break;
    if (drawable(s, *o)) {
      const WinRect w = normalised(imageToWindowRect(s, o->rect));
      const int top = int(std::max<int32_t>(w.top, 0)), bottom = int(std::min<int32_t>(w.bottom, height - 1));
      const int left = int(std::max<int32_t>(w.left, 0)), right = int(std::min<int32_t>(w.right, width - 1));
      if (top <= bottom && left <= right) boxes.push_back({top, bottom, left & ~7, right});
    }
    h = o->next;
  }
  // Spans in order of their left edges, merged where they meet (a merged
  // span keeps the byte its left edge was rounded into).
  auto merge = [](std::vector<Area>& spans, bool rows) {
    std::sort(spans.begin(), spans.end(),
              [rows](const Area& a, const Area& b) { return rows ? a.first < b.first : a.left < b.left; });
    std::vector<Area> out;
    for (const Area& a : spans) {
      Area* last = out.empty() ? nullptr : &out.back();
      if (last && (rows ? a.first <= last->last + 1 : a.left <= last->right + 1)) {
        last->first = std::min(last->first, a.first), last->last = std::max(last->last, a.last);
        last->left = std::min(last->left, a.left), last->right = std::max(last->right, a.right);
      } else {
        out.push_back(a);
      }
    }
    spans = std::move(out);
  };
  std::vector<int> edges;
  for (const Area& b : boxes) edges.push_back(b.first), edges.push_back(b.last + 1);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  if (edges.size() > kMostEdges) {
    merge(boxes, true);
    return boxes;
  }
  std::vector<Area> areas, previous;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const int first = edges[i], last = edges[i + 1] - 1;
    std::vector<Area> spans;
    for (const Area& b : boxes)
      if (b.first <= first && b.last >= last) spans.push_back({first, last, b.left, b.right});
    merge(spans, false);
    // A slab with the columns of the one above continues its areas.
    const bool same = !spans.empty() && spans.size() == previous.size() &&
                      std::equal(spans.begin(), spans.end(), previous.begin(), [](const Area& a, const Area& b) {
                        return a.left == b.left && a.right == b.right && a.first == b.last + 1;
                      });
    if (same) {
      for (size_t k = 0; k < spans.size(); ++k) areas[areas.size() - spans.size() + k].last = last;
      for (Area& p : previous) p.last = last;
    } else {
      areas.insert(areas.end(), spans.begin(), spans.end());
      previous = spans;
    }
  }
  return areas;
}

// The index of a one-bit page's white pixels (1 unless its colour table
// says otherwise).
int whiteIndex(const QImage& page) {
  const QList<QRgb> table = page.colorTable();
  return table.size() >= 2 && qGray(table[0]) > qGray(table[1]) ? 0 : 1;
}

// Rows y0.. of a one-bit page from column x0 (a multiple of 8) into a 32-bit
// band, eight pixels a byte.
void expandRows(const QImage& page, int x0, int y0, int white, QImage& band) {
  static const auto table = [] {
    std::array<std::array<QRgb, 8>, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) t[size_t(b)][size_t(i)] = (b >> (7 - i)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    return t;
  }();
  const int width = band.width(), whole = width / 8;
  const uint8_t flip = white ? 0 : 0xFF;
  for (int y = 0; y < band.height(); ++y) {
    const uchar* src = page.constScanLine(y0 + y) + x0 / 8;
    QRgb* dst = reinterpret_cast<QRgb*>(band.scanLine(y));
    for (int i = 0; i < whole; ++i) std::copy_n(table[size_t(src[i] ^ flip)].data(), 8, dst + 8 * i);
    if (whole * 8 < width) {
      const auto& last = table[size_t(src[whole] ^ flip)];
      std::copy_n(last.data(), width - whole * 8, dst + 8 * whole);
    }
  }
}

// A 32-bit band back into rows y0.. of the one-bit page from column x0 (a
// multiple of 8): white stays white, everything else is black. Bits past
// the band are kept.
void reduceRows(const QImage& band, int x0, int y0, int white, QImage& page) {
  const int width = band.width(), whole = width / 8;
  const uint8_t flip = white ? 0 : 0xFF;
  auto whites = [](const QRgb* p, int n) {
    uint8_t bits = 0;
    for (int i = 0; i < n; ++i) bits = uint8_t(bits | (((p[i] | 0xFF000000u) == 0xFFFFFFFFu) << (7 - i)));
    return bits;
  };
  for (int y = 0; y < band.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(band.constScanLine(y));
    uchar* dst = page.scanLine(y0 + y) + x0 / 8;
    for (int i = 0; i < whole; ++i) dst[i] = uint8_t(whites(src + 8 * i, 8) ^ flip);
    if (const int n = width - whole * 8) {
      const uint8_t inside = uint8_t(0xFF << (8 - n));
      const uint8_t bits = uint8_t((whites(src + 8 * whole, n) ^ flip) & inside);
      dst[whole] = uint8_t((dst[whole] & ~inside) | bits);
    }
  }
}

// The session's geometry and drawing state as they were, put back at the end.
class Restore {
 public:
  explicit Restore(Session& s)
      : s_(s), vScroll_(s.vScroll), hScroll_(s.hScroll), width_(s.clientWidth), height_(s.clientHeight),
        oneBit_(s.oneBitTarget), banded_(s.bandDrawing) {}
  ~Restore() {
    for (uint32_t h = s_.list; h;) {
      AnnObject* o = objects().get(h);
      if (!o) break;
      for (int i : {1, 2, 3}) {
        deleteBitmap(o->devObjects[i]);
        o->devObjects[i] = 0;
      }
      o->winRectValid = 0;
      h = o->next;
    }
    s_.vScroll = vScroll_, s_.hScroll = hScroll_, s_.clientWidth = width_, s_.clientHeight = height_;
    s_.oneBitTarget = oneBit_, s_.bandDrawing = banded_;
  }

 private:
  Session& s_;
  int16_t vScroll_, hScroll_, width_, height_;
  bool oneBit_, banded_;
};

// A DC onto an image, released with the object.
class SurfaceDC {
 public:
  explicit SurfaceDC(QImage& image) : dc_(createSurfaceDC(&image)) {}
  ~SurfaceDC() { deleteSurfaceDC(dc_); }
  uint32_t dc() const { return dc_; }

 private:
  uint32_t dc_;
};

// Draws the objects that reach the band, the page's pixels from (x0, y0).
bool drawBand(Session& s, int16_t idx, QImage& band, int x0, int y0) {
  const SurfaceDC dc(band);
  if (!dc.dc()) return false;
  s.hScroll = int16_t(x0);
  s.vScroll = int16_t(y0);
  s.clientWidth = int16_t(band.width());
  s.clientHeight = int16_t(band.height());
  const WinRect area{x0, y0, x0 + band.width() - 1, y0 + band.height() - 1};
  for (uint32_t h = s.list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    const uint32_t next = o->next;
    if (drawable(s, *o)) {
      const WinRect w = normalised(imageToWindowRect(s, o->rect));
      if (rectsMeet(w, area)) {
        // Drawn anew for this band: its images hold only the band's part.
        o->winRectValid = 0;
        s.lastError = 0;
        drawObject(idx, dc.dc(), h, 4 | 8, intersection(w, area), 0);
        if (s.lastError == ERR_ALLOC) return false;
      }
    }
    h = next;
  }
  return true;
}

}  // namespace

bool burntIn(const _ann_base_record_struct& base) { return burnt(base.type, base.field); }

int16_t drawPageObjects(int16_t session, QImage& page) { return drawPageObjects(session, page, kBandPixels); }

int16_t drawPageObjects(int16_t session, QImage& page, int64_t bandPixels) {
  Session* sp = validSession(session);
  if (!sp || sp->window || page.isNull()) return kFail;
  const bool mono = page.format() == QImage::Format_Mono;
  if (!mono && page.format() != QImage::Format_RGB32) return kFail;
  const int width = page.width(), height = page.height();
  if (width > 32767 || height > 32767) return kFail;
  Session& s = *sp;
  const uint32_t lastError = s.lastError;
  // Writing into a page whose pixels are shared makes them its own first.
  if (!page.bits()) {
    s.lastError = ERR_ALLOC;
    return kFail;
  }
  const Restore restore(s);
  s.oneBitTarget = mono;
  s.bandDrawing = true;
  const int white = mono ? whiteIndex(page) : 1;
  try {
    {
      // Notes and stamps laid out for the paint with nothing to draw onto.
      s.hScroll = s.vScroll = 0;
      s.clientWidth = int16_t(width);
      s.clientHeight = 0;
      QImage scratch = gdi::newImage(1, 1);
      const SurfaceDC dc(scratch);
      layoutForPaint(s, session, dc.dc(), 0);
    }
    for (const Area& area : objectAreas(s, width, height)) {
      const int x0 = area.left, columns = area.right - area.left + 1;
      const int bandRows = int(std::clamp<int64_t>(bandPixels / columns, 1, height));
      for (int y0 = area.first; y0 <= area.last; y0 += bandRows) {
        const int rows = std::min(bandRows, area.last - y0 + 1);
        QImage band;
        if (mono) {
          band = gdi::checked(QImage(columns, rows, QImage::Format_RGB32));
          expandRows(page, x0, y0, white, band);
        } else {
          band = QImage(page.scanLine(y0) + x0 * 4, columns, rows, page.bytesPerLine(), QImage::Format_RGB32);
        }
        if (!drawBand(s, session, band, x0, y0)) {
          s.lastError = ERR_ALLOC;
          return kFail;
        }
        if (mono) reduceRows(band, x0, y0, white, page);
      }
    }
  } catch (const std::bad_alloc&) {
    trace("drawPageObjects", "band not created");
    s.lastError = ERR_ALLOC;
    return kFail;
  }
  s.lastError = lastError;
  return 0;
}

int16_t drawTurnedPageObjects(int16_t session, QImage& page, int turn) {
  if (turn != 0 && turn != 90 && turn != 180 && turn != 270) return kFail;
  if (const int16_t r = drawPageObjects(session, page); r != 0 || turn == 0) return r;
  QImage turned;
  try {
    turned = gdi::checked(page.transformed(QTransform().rotate(turn)));
  } catch (const std::bad_alloc&) {
    trace("drawTurnedPageObjects", "turned page not created");
    sessionAt(session).lastError = ERR_ALLOC;
    return kFail;
  }
  page = std::move(turned);
  return 0;
}

}  // namespace vad32an
