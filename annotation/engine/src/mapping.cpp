// The two mapping modes a note's drawing uses.
#include "mapping.h"

#include "font.h"

namespace vad32an::gdi {

// Both viewport extents come out positive, because the toLogical conversions divide by them. Scale
// 50 with aspect 120 gives 50 x 60; a scale of 0 or less counts as 100, and a vertical extent that
// comes out as 0 or less takes the horizontal one.
Mapping Mapping::noteScale(int scale, int aspect) {
  Mapping m;
  m.mode = MM_ANISOTROPIC;
  m.windowExtX = m.windowExtY = 100;
  m.viewportExtX = scale > 0 ? scale : 100;
  const int vy = aspect * m.viewportExtX / 100;
  m.viewportExtY = vy > 0 ? vy : m.viewportExtX;
  return m;
}

int32_t Mapping::toDeviceX(int32_t x) const {
  if (mode == MM_TEXT) return x;
  return MulDiv(x - windowOrgX, viewportExtX, windowExtX) + viewportOrgX;
}
int32_t Mapping::toDeviceY(int32_t y) const {
  if (mode == MM_TEXT) return y;
  return MulDiv(y - windowOrgY, viewportExtY, windowExtY) + viewportOrgY;
}
// Rounding makes the way back inexact: at scale 40, logical 4 is 1.6 and becomes device 2, which
// returns as logical 5.
int32_t Mapping::toLogicalX(int32_t x) const {
  if (mode == MM_TEXT) return x;
  return MulDiv(x - viewportOrgX, windowExtX, viewportExtX) + windowOrgX;
}
int32_t Mapping::toLogicalY(int32_t y) const {
  if (mode == MM_TEXT) return y;
  return MulDiv(y - viewportOrgY, windowExtY, viewportExtY) + windowOrgY;
}
int32_t Mapping::widthToDevice(int32_t w) const { return mode == MM_TEXT ? w : MulDiv(w, viewportExtX, windowExtX); }
int32_t Mapping::heightToDevice(int32_t h) const {
  return mode == MM_TEXT ? h : MulDiv(h, viewportExtY, windowExtY);
}
int32_t Mapping::widthToLogical(int32_t w) const { return mode == MM_TEXT ? w : MulDiv(w, windowExtX, viewportExtX); }
int32_t Mapping::heightToLogical(int32_t h) const {
  return mode == MM_TEXT ? h : MulDiv(h, windowExtY, viewportExtY);
}

void Mapping::setWindowOrgAtDevice(int32_t x, int32_t y) {
  // The logical value of the device point under the mapping as it stands.
  windowOrgX = windowOrgY = 0;
  // The origins are zeroed first because these conversions add them, and a second call would
  // otherwise build on the first. At scale 50 with no viewport origin, device 30 gives origin 60,
  // and logical 0 then lands at -30.
  const int32_t lx = toLogicalX(x), ly = toLogicalY(y);
  windowOrgX = lx;
  windowOrgY = ly;
}

}  // namespace vad32an::gdi
