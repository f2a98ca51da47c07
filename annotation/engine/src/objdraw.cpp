// The shared draw routine of rectangles, circles and arrows.
#include "objdraw.h"

#include <algorithm>

#include "raster.h"
#include "surface.h"

namespace vad32an {

using namespace gdi;

// Colour is the answer whenever it can't be settled: with a window, without a bitmap host, or when
// the host can't describe the bitmap. The product counts bits over all planes, so 1 bit in 1 plane
// gives 1 and is monochrome, while 1 bit in 4 planes gives 4 and is colour.
bool monochromeMode(const Session& s) {
  if (s.window) return false;
  if (s.oneBitTarget) return true;
  if (!bitmapHost()) return false;
  BitmapInfo info;
  return bitmapHost()->info(s.bitmap, info) && info.bitsPixel * info.planes < 2;
}

void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop) {
  const int w = images.object.width(), h = images.object.height();
  if (!images.mask.isNull()) bitBlt(target, x, y, w, h, &images.mask, 0, 0, SRCPAINT);
  bitBlt(target, x, y, w, h, &images.object, 0, 0, rop);
}

// Edges are inclusive for the part but plain differences for w and h. A window from 100 to 140
// with a part from 108 to 140 gives w = 40, x = 8 and width = 33, which ends at column 40, the
// last of the 41 in the whole image.
ImageFrame ImageFrame::of(const WinRect& window, const WinRect& part) {
  ImageFrame f;
  f.w = window.right - window.left;
  f.h = window.bottom - window.top;
  f.x = part.left - window.left;
  f.y = part.top - window.top;
  f.width = std::max(0, part.right - part.left + 1);
  f.height = std::max(0, part.bottom - part.top + 1);
  return f;
}

void ClipBlit::operator()(QImage& to, bool toDc, const QImage* from, const WinRect& part, uint32_t rop) const {
  if (isEmpty(part) || !rectsMeet(clip, part)) return;
  const WinRect c = intersection(clip, part);
  const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
  // Clip and part are in window coordinates: the DC position takes off the scroll offset, the
  // bitmap position the part's corner. With c.left 50, hScroll 30 and part.left 40, column 20 of
  // the DC pairs with column 10 of the bitmap.
  const int dx = c.left - s.hScroll, dy = c.top - s.vScroll;
  const int bx = c.left - part.left, by = c.top - part.top;
  if (toDc)
    bitBlt(to, dx, dy, w, h, from, bx, by, rop);
  else
    bitBlt(to, bx, by, w, h, from, dx, dy, rop);
}

bool saveBackground(const Session& s, AnnObject& o, const QImage& dc, const WinRect& clip, const QRegion* region) {
  const WinRect part = drawnPart(s, o.winRect);
  const int w = std::max(1, part.right - part.left + 1), h = std::max(1, part.bottom - part.top + 1);
  QImage* bg = bitmapOf(o.devObjects[3]);
  // Recorded on each save, because the restore step places the bitmap by backPart and not by the
  // current window rectangle.
  o.backPart = part;
  if (!bg || bg->width() != w || bg->height() != h) {
    deleteBitmap(o.devObjects[3]);
    o.devObjects[3] = storeBitmap(newImage(w, h));
    bg = bitmapOf(o.devObjects[3]);
    if (!bg) return false;
    if (!isEmpty(part)) bitBlt(*bg, 0, 0, w, h, &dc, part.left - s.hScroll, part.top - s.vScroll, SRCCOPY);
  } else if (region) {
    if (isEmpty(part) || !rectsMeet(clip, part)) return true;
    const WinRect c = intersection(clip, part);
    // The region is in DC coordinates, so the clip is shifted by the scroll offset before the two
    // are intersected, and each resulting rectangle is shifted back to find its place in the
    // bitmap.
    const QRect area(c.left - s.hScroll, c.top - s.vScroll, c.right - c.left + 1, c.bottom - c.top + 1);
    for (const QRect& r : region->intersected(area)) {
      const int bx = r.left() + s.hScroll - part.left, by = r.top() + s.vScroll - part.top;
      bitBlt(*bg, bx, by, r.width(), r.height(), &dc, r.left(), r.top(), SRCCOPY);
    }
  } else {
    ClipBlit{s, clip}(*bg, false, &dc, part, SRCCOPY);
  }
  return true;
}

// The steps run in a fixed order whatever the mask: restore, render, save, paint. Rendering renews
// winRect, from which the save works out its part, and the save must come before the paint or the
// object would end up in its own background.
int16_t drawShape(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip, uint32_t extra,
                  const ShapeDrawer& d) {
  QImage* dst = surfaceOf(dc);
  if (!dst) {
    trace(d.routine, "temphDC not created");
    return kFail;
  }
  const bool copy = o.selected & OBJ_COPY;
  const bool moving = o.selected & (OBJ_CREATING | OBJ_MOVING);
  const bool mono = monochromeMode(s);
  const TypeRecord* rec = &o.rec;
  if (copy) {
    const AnnObject* orig = objects().get(o.original);
    if (!orig) {
      trace(d.routine, "!pOrig");
      return kFail;
    }
    // A copy draws with its original's record but keeps its own rectangle, state bits and bitmaps.
    rec = &orig->rec;
  }
  const ClipBlit blit{s, clip};
  if (mask & 2) {
    if (QImage* bg = bitmapOf(o.devObjects[3])) blit(*dst, true, bg, o.backPart, SRCCOPY);
  }
  if ((mask & 4) && !(o.selected & d.renderSkip)) {
    deleteBitmap(o.devObjects[1]);
    deleteBitmap(o.devObjects[2]);
    o.devObjects[1] = o.devObjects[2] = 0;
    // A white-out or black-out hides all of its rectangle however it was
    // added: the window rectangle is never drawn smaller.
    o.winRect = imageToWindowRect(s, o.rect);
    o.imagePart = drawnPart(s, o.winRect);
    // The scale works as a percentage and the division truncates: width 5 at scale 50 gives 2, and
    // at scale 10 it gives 0, raised to 1 so the line doesn't vanish.
    const int penWidth = std::max(1, s.scale * rec->width / 100);
    ObjectImages images = d.render(s, o, *rec, ImageFrame::of(o.winRect, o.imagePart), penWidth, mono);
    o.devObjects[1] = storeBitmap(std::move(images.object));
    if (!images.mask.isNull()) o.devObjects[2] = storeBitmap(std::move(images.mask));
    if (!o.devObjects[1]) {
      trace(d.routine, "srObject not created");
      return kFail;
    }
    o.cacheValid = o.winRectValid = 1;
  }
  if ((mask & 1) && !(o.selected & d.saveSkip)) {
    // Values 0 and 1 of extra mean no region; only larger ones are looked up as region handles.
    if (!saveBackground(s, o, *dst, clip, extra > 1 ? regionOf(extra) : nullptr)) {
      trace(d.routine, "background not created");
      return kFail;
    }
  }
  if ((mask & 8) && !moving) {
    if (QImage* object = bitmapOf(o.devObjects[1])) {
      QImage* m = bitmapOf(o.devObjects[2]);
      if (!copy && o.opaque && m) blit(*dst, true, m, o.imagePart, SRCPAINT);
      blit(*dst, true, object, o.imagePart, d.paintRop(o, *rec, mono));
    }
  } else if (mask & 8) {
    d.outline(*dst, o, *rec);
  }
  return 0;
}

}  // namespace vad32an
