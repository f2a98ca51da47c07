// Mapping modes in GDI's place: MM_TEXT (logical = device) and
// MM_ANISOTROPIC (window origin and extent onto viewport origin and extent),
// with GDI's rounding of every transformed coordinate.
#pragma once

#include <cstdint>

namespace vad32an::gdi {

enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

struct Mapping {
  int mode = MM_TEXT;
  int32_t windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
  int32_t viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;

  // The anisotropic mapping of a note's unscaled units onto the view:
  // window 100 x 100, viewport (scale, aspect x scale / 100).
  static Mapping noteScale(int scale, int aspect);

  int32_t toDeviceX(int32_t x) const;
  int32_t toDeviceY(int32_t y) const;
  int32_t toLogicalX(int32_t x) const;
  int32_t toLogicalY(int32_t y) const;
  // Distances (no origins).
  int32_t widthToDevice(int32_t w) const;
  int32_t heightToDevice(int32_t h) const;
  int32_t widthToLogical(int32_t w) const;
  int32_t heightToLogical(int32_t h) const;
  // SetWindowOrgEx to the logical point of device (x, y) (taken with a zero
  // window origin): logical 0 then lands at device -x, -y.
  void setWindowOrgAtDevice(int32_t x, int32_t y);
};

}  // namespace vad32an::gdi
