// Tables of device contexts and cached bitmaps.
#include "surface.h"

#include <unordered_map>
#include <utility>

#include "handles.h"

namespace vad32an {

namespace {
// Hands out u32 handles for draw targets, cached bitmaps and regions, each kind in its own table
// that is created on first use. A device context entry holds only a pointer, so the image behind
// it must outlive the handle, whereas bitmaps and regions are stored by value and live until their
// delete call. A side map keyed by bitmap handle can override the format otherwise read from the
// image.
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
HandleTable<QRegion>& regions() {
  static HandleTable<QRegion> table;
  return table;
}
std::unordered_map<uint32_t, std::pair<int, int>>& formats() {
  static std::unordered_map<uint32_t, std::pair<int, int>> table;
  return table;
}
}  // namespace

uint32_t createSurfaceDC(QImage* target) {
  // Text output casts scan lines to QRgb, so a target in another pixel format is refused with
  // handle 0.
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

void deleteBitmap(uint32_t bitmap) {
  // The format entry goes with its bitmap; left behind, it would describe a later bitmap given the
  // same handle.
  formats().erase(bitmap);
  bitmaps().release(bitmap);
}

void setBitmapFormat(uint32_t bitmap, int bitsPixel, int planes) {
  if (bitmaps().get(bitmap)) formats()[bitmap] = {bitsPixel, planes};
}

void bitmapFormat(uint32_t bitmap, int& bitsPixel, int& planes) {
  // An unknown handle leaves this result: 0 bits, 1 plane.
  bitsPixel = 0, planes = 1;
  if (auto it = formats().find(bitmap); it != formats().end()) {
    bitsPixel = it->second.first, planes = it->second.second;
    return;
  }
  const QImage* img = bitmaps().get(bitmap);
  if (!img) return;
  switch (img->format()) {
    case QImage::Format_Mono: case QImage::Format_MonoLSB: bitsPixel = 1; break;
    case QImage::Format_RGB32: bitsPixel = 24; break;
    default: bitsPixel = img->depth(); break;
  }
}

uint32_t createRegion(const QRegion& region) {
  const uint32_t h = regions().allocate();
  if (h) *regions().get(h) = region;
  return h;
}

QRegion* regionOf(uint32_t region) { return regions().get(region); }

void deleteRegion(uint32_t region) { regions().release(region); }

}  // namespace vad32an
