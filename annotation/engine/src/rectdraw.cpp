// Rendering rules of the rectangle family.
#include "rectdraw.h"

#include <algorithm>

#include "raster.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Black and white: combine with the pattern, then invert the result.
void dither(QImage& img, Pattern p) {
  const QImage pat = pattern(p);
  QImage scratch = newImage(img.width(), img.height());
  bitBlt(scratch, 0, 0, img.width(), img.height(), &img, 0, 0, MERGECOPY, &pat);
  bitBlt(img, 0, 0, img.width(), img.height(), &scratch, 0, 0, NOTSRCCOPY);
}
}  // namespace

ObjectImages renderRectangle(const AnnObject& o, int w, int h, int penWidth, bool mono) {
  ObjectImages out;
  out.object = newImage(w + 1, h + 1);
  QImage& img = out.object;
  const TypeRecord& r = o.rec;
  const uint32_t C = o.colour, F = r.fillColour;
  if (!mono) {
    img.fill(kWhite);
    Pen pen{false, penWidth, quadToRgb(C)};
    Brush brush;
    if (r.filled) brush = {Brush::Solid, quadToRgb(F), nullptr};
    rectangle(img, 10, 10, w - 10, h - 10, pen, brush);
  } else {
    const bool bothBlack = isBlack(C) && isBlack(F);
    const bool bothWhite = isWhite(C) && isWhite(F);
    const QImage sparse = pattern(Pattern::Sparse);
    Pen pen;
    Brush brush;
    if (!o.opaque) {
      img.fill(bothBlack ? kBlack : kWhite);
      pen = bothBlack ? Pen{false, penWidth, kBlack} : Pen{true, 0, 0};
      if (r.filled)
        brush = bothBlack ? Brush{Brush::Solid, kBlack, nullptr} : Brush{Brush::PatternBrush, 0, &sparse};
    } else {
      img.fill(kBlack);
      pen = Pen{false, penWidth, bothWhite ? kBlack : kWhite};
      if (r.filled) brush = Brush{Brush::Solid, bothWhite ? kBlack : kWhite, nullptr};
    }
    rectangle(img, 10, 10, w - 10, h - 10, pen, brush);
    Pattern p = Pattern::Black;
    if (isBlack(C))
      p = Pattern::White;
    else if (!o.opaque || !isWhite(C))
      p = Pattern::Checkerboard;
    dither(img, p);
    if (!o.opaque) patBlt(img, 0, 0, img.width(), img.height(), DSTINVERT);
  }
  if (!(o.selected & OBJ_COPY) && o.opaque) {
    out.mask = newImage(w + 1, h + 1);
    out.mask.fill(kBlack);
    Brush brush;
    if (r.filled) brush = {Brush::Solid, kWhite, nullptr};
    rectangle(out.mask, 10, 10, w - 10, h - 10, Pen{false, penWidth, kWhite}, brush);
  }
  return out;
}

uint32_t rectanglePaintRop(const AnnObject& o, bool monochromeMode) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (monochromeMode) return (o.opaque && isWhite(o.colour) && isWhite(o.rec.fillColour)) ? SRCPAINT : SRCAND;
  return o.rec.dwRop;
}

void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop) {
  const int w = images.object.width(), h = images.object.height();
  if (!images.mask.isNull()) bitBlt(target, x, y, w, h, &images.mask, 0, 0, SRCPAINT);
  bitBlt(target, x, y, w, h, &images.object, 0, 0, rop);
}

}  // namespace vad32an

#include "surface.h"

namespace vad32an {

bool monochromeMode(const Session& s) {
  if (s.window || !bitmapHost()) return false;
  BitmapInfo info;
  return bitmapHost()->info(s.bitmap, info) && info.bitsPixel * info.planes < 2;
}

int16_t drawRectangleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip) {
  QImage* dst = surfaceOf(dc);
  if (!dst) {
    trace("an_DrawRectangle", "temphDC not created");
    return kFail;
  }
  const bool copy = o.selected & OBJ_COPY;
  const bool moving = o.selected & (OBJ_CREATING | OBJ_MOVING);
  const bool mono = monochromeMode(s);
  const TypeRecord* rec = &o.rec;
  if (copy) {
    const AnnObject* orig = objects().get(o.original);
    if (!orig) return kFail;
    rec = &orig->rec;
  }
  // One placement for every copy between the DC and an object bitmap.
  auto blit = [&](QImage& to, bool toDc, const QImage* from, uint32_t rop) {
    const int w = clip.right - clip.left + 1, h = clip.bottom - clip.top + 1;
    const int dx = clip.left - s.hScroll, dy = clip.top - s.vScroll;
    const int bx = clip.left - o.winRect.left, by = clip.top - o.winRect.top;
    if (toDc)
      bitBlt(to, dx, dy, w, h, from, bx, by, rop);
    else
      bitBlt(to, bx, by, w, h, from, dx, dy, rop);
  };
  if (mask & 2) {
    if (QImage* bg = bitmapOf(o.devObjects[3])) blit(*dst, true, bg, SRCCOPY);
  }
  if ((mask & 4) && !moving) {
    deleteBitmap(o.devObjects[1]);
    deleteBitmap(o.devObjects[2]);
    o.devObjects[1] = o.devObjects[2] = 0;
    o.winRect = imageToWindowRect(s, o.rect);
    const int w = o.winRect.right - o.winRect.left, h = o.winRect.bottom - o.winRect.top;
    const int penWidth = std::max(1, s.scale * rec->width / 100);
    ObjectImages images;
    if (copy) {
      images.object = selectionCopyImage(w, h);
    } else {
      images = renderRectangle(o, w, h, penWidth, mono || o.viewMode != 0);
    }
    o.devObjects[1] = storeBitmap(std::move(images.object));
    if (!images.mask.isNull()) o.devObjects[2] = storeBitmap(std::move(images.mask));
    o.cacheValid = o.winRectValid = 1;
  }
  if ((mask & 1) && !moving) {
    const int w = o.winRect.right - o.winRect.left + 1, h = o.winRect.bottom - o.winRect.top + 1;
    QImage* bg = bitmapOf(o.devObjects[3]);
    if (!bg || bg->width() != w || bg->height() != h) {
      deleteBitmap(o.devObjects[3]);
      o.devObjects[3] = storeBitmap(newImage(w, h));
      bg = bitmapOf(o.devObjects[3]);
      const int dx = o.winRect.left - s.hScroll, dy = o.winRect.top - s.vScroll;
      bitBlt(*bg, 0, 0, w, h, dst, dx, dy, SRCCOPY);
    } else {
      blit(*bg, false, dst, SRCCOPY);
    }
  }
  if ((mask & 8) && !moving) {
    QImage* object = bitmapOf(o.devObjects[1]);
    if (object) {
      QImage* m = bitmapOf(o.devObjects[2]);
      if (!copy && o.opaque && m) blit(*dst, true, m, SRCPAINT);
      AnnObject view = o;
      view.rec = *rec;
      blit(*dst, true, object, rectanglePaintRop(view, mono || o.viewMode != 0));
    }
  } else if (mask & 8) {
    xorDottedRect(*dst, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
  }
  return 0;
}

}  // namespace vad32an
