// TEMPORARY: weak stand-ins for routines that work in progress elsewhere in
// the engine provides (bitmap rotation on images, the note and stamp
// draw entries, an object's rotation word). Every definition is weak, so the real one replaces it; this
// file is deleted once all have landed.
#include <QTransform>
#include <algorithm>

#include "model.h"
#include "note.h"
#include "raster.h"
#include "surface.h"

namespace vad32an {

__attribute__((weak)) int16_t rotateBmp(Session& s, uint32_t dc, const QImage& src, const WinRect& sr, QImage& dst,
                                        const WinRect& dr, int rotation, uint32_t rop) {
  (void)s;
  (void)dc;
  QImage part = src.copy(sr.left, sr.top, sr.right - sr.left + 1, sr.bottom - sr.top + 1);
  if (rotation) part = part.transformed(QTransform().rotate(rotation));
  part = part.scaled(dr.right - dr.left + 1, dr.bottom - dr.top + 1).convertToFormat(QImage::Format_RGB32);
  return gdi::bitBlt(dst, dr.left, dr.top, part.width(), part.height(), &part, 0, 0, rop) ? 0 : 3;
}

// The note's and the stamp's draw entries of the dispatch, over their
// modules' draw routines.
__attribute__((weak)) int16_t an_DrawPostIt(int16_t session, uint32_t dc, uint32_t object, uint16_t flags,
                                            int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            uint32_t extra) {
  return an_DrawPostIt(session, dc, object, flags, WinRect{left, top, right, bottom}, extra);
}
__attribute__((weak)) int16_t an_DrawBitmap(int16_t session, uint32_t dc, uint32_t object, uint16_t flags,
                                            int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t) {
  Session* s = validSession(session);
  AnnObject* o = s ? objects().get(object) : nullptr;
  if (!o || !surfaceOf(dc)) return 0;
  return drawBitmapObject(*s, *o, dc, flags, WinRect{left, top, right, bottom});
}
__attribute__((weak)) bool stampIsDeferred(Session&, uint32_t object) {
  const AnnObject* o = objects().get(object);
  return o && stampIsDeferred(*o);
}
__attribute__((weak)) bool objectRotation(Session&, uint32_t, int&) { return false; }

}  // namespace vad32an
