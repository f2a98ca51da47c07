// TEMPORARY: weak stand-ins for routines that work in progress elsewhere in
// the engine provides (growing a note, bitmap rotation, the selection
// iterators). Every definition is weak, so the real one replaces it; this
// file is deleted once all have landed.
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

__attribute__((weak)) int16_t rotateBmp(Session& s, uint32_t dc, const QImage& src, const WinRect& sr, QImage& dst,
                                        const WinRect& dr, int rotation, uint32_t rop) {
  (void)s;
  (void)dc;
  QImage part = src.copy(sr.left, sr.top, sr.right - sr.left + 1, sr.bottom - sr.top + 1);
  if (rotation) part = part.transformed(QTransform().rotate(rotation));
  part = part.scaled(dr.right - dr.left + 1, dr.bottom - dr.top + 1).convertToFormat(QImage::Format_RGB32);
  return gdi::bitBlt(dst, dr.left, dr.top, part.width(), part.height(), &part, 0, 0, rop) ? 0 : 3;
}

}  // namespace vad32an

#define PENDING_EXPORT extern "C" __attribute__((visibility("default"), weak))

PENDING_EXPORT uint32_t an_GetFirstSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetNextSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetPrevSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetLastSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
