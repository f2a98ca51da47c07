// TEMPORARY: weak stand-ins for routines another branch of the engine
// provides (growing a note, RotateBmp). The lead deletes this file at merge.
#include <QTransform>
#include <algorithm>

#include "model.h"
#include "raster.h"
#include "surface.h"

namespace vad32an {

__attribute__((weak)) bool growNote(Session& s, AnnObject& o, int32_t h, int rotation) {
  if (h < 1) return false;
  WinRect r = o.rect;
  const bool across = rotation == 90 || rotation == 270;
  int32_t& lo = across ? r.left : r.top;
  int32_t& hi = across ? r.right : r.bottom;
  const int32_t limit = across ? s.imageWidth : s.imageHeight;
  if (h <= hi - lo) return false;
  if (rotation == 0 || rotation == 90) {
    hi = std::min(lo + h, limit);
    if (hi - lo < h) lo = std::max(hi - h, 0);
  } else {
    lo = std::max(hi - h, 0);
    if (hi - lo < h) hi = std::min(lo + h, limit);
  }
  if (r == o.rect) return false;
  o.rect = r;
  o.winRect = imageToWindowRect(s, o.rect);
  o.cacheValid = o.winRectValid = 0;
  return true;
}

__attribute__((weak)) int16_t RotateBmp(int16_t, uint32_t, uint32_t source, const WinRect& sr, uint32_t target,
                                        const WinRect& tr, int rotation, uint32_t rop) {
  QImage* src = bitmapOf(source);
  QImage* dst = bitmapOf(target);
  if (!src || !dst) return 3;
  const QImage part = src->copy(sr.left, sr.top, sr.right - sr.left + 1, sr.bottom - sr.top + 1)
                          .transformed(QTransform().rotate(rotation));
  const QImage fitted = part.scaled(tr.right - tr.left + 1, tr.bottom - tr.top + 1).convertToFormat(QImage::Format_RGB32);
  gdi::bitBlt(*dst, tr.left, tr.top, fitted.width(), fitted.height(), &fitted, 0, 0, rop);
  return 0;
}

}  // namespace vad32an
