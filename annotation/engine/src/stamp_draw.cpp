// The bitmap (stamp) type's draw routine: loading the image through the
// imaging kit (a white stand-in first in a view), fitting it into the
// object's box by the fit mode, the turn, the mask and painting.
#include <ulvimaging/handles.h>
#include <ulvimaging/imaging.h>

#include <QTransform>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "objdraw.h"
#include "raster.h"
#include "stamp.h"
#include "surface.h"
#include "textout.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// A blank page stands for a numbered page: its number, centred, in Arial
// 0.8 times the page's height.
void writePageNumber(QImage& source, int page) {
  DrawContext text(&source);
  LogFont lf;
  lf.lfHeight = int32_t(0.8 * source.height());
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "Arial");
  if (!text.selectFont(lf)) return;
  text.setMonochrome(true);
  text.setBkMode(TRANSPARENT);
  const std::string digits = std::to_string(page);
  const int32_t x = (source.width() - text.textExtent(digits)) / 2;
  const int32_t y = (source.height() - text.textMetrics().tmHeight) / 2;
  text.textOut(x, y, digits);
}

// Opens the reference and takes its page as the source image (or the white
// stand-in); false when the image cannot be opened.
bool loadSource(Session& s, AnnObject& o) {
  BitmapRecord& r = *o.bmp;
  std::string ref = r.reference;
  const int16_t image = qq_OpenFile(ref.c_str());
  if (image < 0) {
    trace("an_DrawBitmap", "anqq_OpenFile failed");
    return false;
  }
  // The image is closed however the loading ends (a placeholder too large throws).
  struct Closer {
    int16_t image;
    ~Closer() { qq_CloseFile(image); }
  } closer{image};
  if (ref.empty() || ref[0] != '&') qq_SetPage(image, r.page);
  QImage source;
  int placeholderWidth = 0, placeholderHeight = 0;
  if (s.window && (!s.backgroundRunning || r.placeholder == 0)) {
    int w = o.rect.right - o.rect.left, h = o.rect.bottom - o.rect.top;
    if (r.rotation == 90 || r.rotation == 270) std::swap(w, h);
    placeholderWidth = std::max(w, 1), placeholderHeight = std::max(h, 1);
    // All white: at most the page's size is needed to show it (its shape kept).
    const int64_t side = std::max<int>({1, s.imageWidth, s.imageHeight});
    const int64_t longer = std::max(placeholderWidth, placeholderHeight);
    const int64_t num = std::min(longer, side);
    source = newImage(int(std::max<int64_t>(1, placeholderWidth * num / longer)),
                      int(std::max<int64_t>(1, placeholderHeight * num / longer)));
    source.fill(kWhite);
    r.placeholder = 1;
    s.backgroundPending = 1;
  } else {
    const uint32_t bmp = qq_LoadBitmap(image, nullptr);
    if (QImage* img = ulvimaging::bitmapimage(bmp)) source = img->convertToFormat(QImage::Format_RGB32);
    qq_DeleteBitmap(bmp);
    r.placeholder = 0;
  }
  if (source.isNull()) {
    trace("an_DrawBitmap", "source not created");
    return false;
  }
  r.srcHeight = uint16_t(placeholderHeight ? placeholderHeight : source.height());
  r.srcWidth = uint16_t(placeholderWidth ? placeholderWidth : source.width());
  if (!ref.empty() && ref[0] == '&' && r.page > 0) writePageNumber(source, r.page);
  deleteBitmap(o.devObjects[0]);
  o.devObjects[0] = storeBitmap(std::move(source));
  o.cacheValid = 1;
  return true;
}

// The pixels of a fitted source that fall into the frame's part when the
// place it is stretched over (`to`, whole-image coordinates) reaches beyond
// the part: the source part turned by d, each pixel of `to` inside the part
// from its nearest source pixel, combined with the raster operation. Only the
// part's pixels are made, however large `to` is.
void placeCut(QImage& img, const ImageFrame& f, const QImage& src, const WinRect& from, const WinRect& to, int d,
              uint32_t rop) {
  const WinRect part{f.x, f.y, f.x + f.width - 1, f.y + f.height - 1};
  if (isEmpty(part) || !rectsMeet(to, part)) return;
  const WinRect v = intersection(to, part);
  QImage turned = checked(checked(src.copy(from.left, from.top, from.right - from.left + 1, from.bottom - from.top + 1))
                              .convertToFormat(QImage::Format_RGB32));
  if (d) turned = checked(checked(turned.transformed(QTransform().rotate(d))).convertToFormat(QImage::Format_RGB32));
  const int64_t tw = to.right - to.left + 1, th = to.bottom - to.top + 1;
  const int64_t sw = turned.width(), sh = turned.height();
  if (sw < 1 || sh < 1) return;
  QImage piece = newImage(v.right - v.left + 1, v.bottom - v.top + 1);
  // The source pixel under each pixel's centre, as the stretch of the whole takes it.
  std::vector<int> columns(size_t(piece.width()));
  for (int x = v.left; x <= v.right; ++x)
    columns[size_t(x - v.left)] = int(std::min(sw - 1, (2 * (x - to.left) + 1) * sw / (2 * tw)));
  for (int y = v.top; y <= v.bottom; ++y) {
    const int sy = int(std::min(sh - 1, (2 * (y - to.top) + 1) * sh / (2 * th)));
    const QRgb* in = reinterpret_cast<const QRgb*>(turned.constScanLine(sy));
    QRgb* out = reinterpret_cast<QRgb*>(piece.scanLine(y - v.top));
    for (size_t i = 0; i < columns.size(); ++i) out[i] = in[columns[i]];
  }
  bitBlt(img, v.left - f.x, v.top - f.y, piece.width(), piece.height(), &piece, 0, 0, rop);
}

// Places the source into the inner box by the fit mode, turned by d: into
// the frame's part of the object image.
void fitSource(Session& s, uint32_t dc, uint32_t source, uint32_t image, const ImageFrame& f,
               const BitmapRecord& r) {
  const QImage* srcp = bitmapOf(source);
  const int w = f.w, h = f.h;
  const int bx = 10, by = 10, bw = w - 19, bh = h - 19;
  if (!srcp || bw < 1 || bh < 1 || srcp->width() < 1 || srcp->height() < 1) return;
  const QImage& src = *srcp;
  const int d = ((s.rotation - r.rotation) % 360 + 360) % 360;
  const bool turned = d == 90 || d == 270;
  const int sw = src.width(), sh = src.height();
  WinRect from{0, 0, sw - 1, sh - 1};
  WinRect to{bx, by, bx + bw - 1, by + bh - 1};
  switch (r.fitMode) {
    case 1: break;
    case 2: {
      // The stamp's width fills the box side it maps to; its lower part is cut.
      const int side = turned ? bh : bw, other = turned ? bw : bh;
      const double f = double(side) / sw;
      int extent = int(sh * f);
      if (extent > other) {
        from.bottom = std::max(0, int(other / f) - 1);
        extent = other;
      }
      extent = std::max(extent, 1);
      if (d == 0) to.bottom = by + extent - 1;
      if (d == 90) to.left = bx + bw - extent;
      if (d == 180) to.top = by + bh - extent;
      if (d == 270) to.right = bx + extent - 1;
      break;
    }
    case 4: {
      // The stamp's height fills the box side it maps to; its right part is cut.
      const int side = turned ? bw : bh, other = turned ? bh : bw;
      const double f = double(side) / sh;
      int extent = int(sw * f);
      if (extent > other) {
        from.right = std::max(0, int(other / f) - 1);
        extent = other;
      }
      extent = std::max(extent, 1);
      if (d == 0) to.right = bx + extent - 1;
      if (d == 90) to.bottom = by + extent - 1;
      if (d == 180) to.left = bx + bw - extent;
      if (d == 270) to.top = by + bh - extent;
      break;
    }
    case 8: {
      // The whole stamp, keeping its aspect, at the box corner its own top-left maps to.
      const int ex = turned ? sh : sw, ey = turned ? sw : sh;
      const double f = std::min(double(bw) / ex, double(bh) / ey);
      const int tw = std::max(1, int(ex * f)), th = std::max(1, int(ey * f));
      const bool right = d == 90 || d == 180, bottom = d == 180 || d == 270;
      to.left = right ? bx + bw - tw : bx;
      to.top = bottom ? by + bh - th : by;
      to.right = to.left + tw - 1;
      to.bottom = to.top + th - 1;
      break;
    }
    default: return;  // no image: the box stays white
  }
  const WinRect at{to.left - f.x, to.top - f.y, to.right - f.x, to.bottom - f.y};
  if (at.left >= 0 && at.top >= 0 && at.right < f.width && at.bottom < f.height) {
    RotateBmp(int16_t(&s - &sessionAt(0)), dc, source, from, image, at, d, r.dwRop);
  } else if (QImage* target = bitmapOf(image)) {
    placeCut(*target, f, src, from, to, d, r.dwRop);
  }
}
}  // namespace

int16_t drawBitmapObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip) {
  QImage* dst = surfaceOf(dc);
  if (!dst) {
    trace("an_DrawBitmap", "temphDC not created");
    return kFail;
  }
  const bool copy = o.selected & OBJ_COPY;
  const bool moving = o.selected & (OBJ_CREATING | OBJ_MOVING);
  AnnObject* orig = copy ? objects().get(o.original) : &o;
  if (!orig || !orig->bmp) {
    trace("an_DrawBitmap", "!pBmp");
    return kFail;
  }
  const BitmapRecord& r = *orig->bmp;
  const ClipBlit blit{s, clip};
  if (mask & 2) {
    if (QImage* bg = bitmapOf(o.devObjects[3])) blit(*dst, true, bg, o.backPart, SRCCOPY);
  }
  if ((mask & 4) && !moving) {
    if (!copy && !o.cacheValid && !loadSource(s, o)) return kFail;
    deleteBitmap(o.devObjects[1]);
    deleteBitmap(o.devObjects[2]);
    o.devObjects[1] = o.devObjects[2] = 0;
    o.winRect = imageToWindowRect(s, o.rect);
    o.imagePart = drawnPart(s, o.winRect);
    const ImageFrame f = ImageFrame::of(o.winRect, o.imagePart);
    const int w = f.w, h = f.h;
    QImage img;
    if (copy && s.thumbnail) {
      img = newImage(f.width, f.height);
      img.fill(kBlack);
      rectangle(img, 6 - f.x, 6 - f.y, w - 4 - f.x, h - 4 - f.y, Pen{false, 2, kWhite}, Brush{});
    } else if (copy) {
      img = selectionCopyImage(w, h, f.x, f.y, f.width, f.height);
    } else {
      QImage white = newImage(f.width, f.height);
      white.fill(kWhite);
      const uint32_t handle = storeBitmap(std::move(white));
      fitSource(s, dc, o.devObjects[0], handle, f, r);
      if (QImage* placed = bitmapOf(handle)) img = std::move(*placed);
      deleteBitmap(handle);
      if (o.viewMode == 2) img = checked(reduceToMono(img).convertToFormat(QImage::Format_RGB32));
      if (o.opaque) {
        QImage m = newImage(f.width, f.height);
        m.fill(kBlack);
        if (w > 19 && h > 19) patBlt(m, 10 - f.x, 10 - f.y, w - 19, h - 19, WHITENESS);
        o.devObjects[2] = storeBitmap(std::move(m));
      }
    }
    o.devObjects[1] = storeBitmap(std::move(img));
    o.winRectValid = 1;
    if (copy) o.cacheValid = 1;
  }
  // The background is saved whatever the object's state.
  if (mask & 1) saveBackground(s, o, *dst, clip);
  if ((mask & 8) && !moving) {
    if (QImage* object = bitmapOf(o.devObjects[1])) {
      QImage* m = bitmapOf(o.devObjects[2]);
      if (!copy && o.opaque && m) blit(*dst, true, m, o.imagePart, SRCPAINT);
      blit(*dst, true, object, o.imagePart, copy ? SRCINVERT : r.dwRop);
    }
  } else if (mask & 8) {
    xorDottedRect(*dst, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
  }
  return 0;
}

int16_t an_DrawBitmap(int16_t session, uint32_t dc, uint32_t object, uint16_t flags, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, uint32_t extra) {
  (void)extra;
  if (session < 0 || session >= kMaxSessions) return kFail;
  Session& s = sessionAt(session);
  AnnObject* o = lockObject(s, object, "an_DrawBitmap", "!pObj");
  if (!o) return kFail;
  if (!surfaceOf(dc)) return 0;
  try {
    return drawBitmapObject(s, *o, dc, flags, {left, top, right, bottom});
  } catch (const std::bad_alloc&) {
    trace("an_DrawBitmap", "image not created");
    s.lastError = ERR_ALLOC;
    return kFail;
  }
}

bool stampIsDeferred(Session& s, uint32_t object) {
  (void)s;
  const AnnObject* o = objects().get(object);
  return o && stampIsDeferred(*o);
}

}  // namespace vad32an
