// Tables of device contexts and cached bitmaps.
#include "surface.h"

#include "handles.h"

namespace vad32an {

namespace {
struct DeviceContext {
  QImage* target = nullptr;
};
HandleTable<DeviceContext>& dcs() {
  static HandleTable<DeviceContext> table;
  return table;
}
HandleTable<QImage>& bitmaps() {
  static HandleTable<QImage> table;
  return table;
}
}  // namespace

uint32_t createSurfaceDC(QImage* target) {
  if (!target || target->format() != QImage::Format_RGB32) return 0;
  const uint32_t h = dcs().allocate();
  if (h) dcs().get(h)->target = target;
  return h;
}

void deleteSurfaceDC(uint32_t dc) { dcs().release(dc); }

QImage* surfaceOf(uint32_t dc) {
  DeviceContext* d = dcs().get(dc);
  return d ? d->target : nullptr;
}

uint32_t storeBitmap(QImage image) {
  const uint32_t h = bitmaps().allocate();
  if (h) *bitmaps().get(h) = std::move(image);
  return h;
}

QImage* bitmapOf(uint32_t bitmap) { return bitmaps().get(bitmap); }

void deleteBitmap(uint32_t bitmap) { bitmaps().release(bitmap); }

}  // namespace vad32an
