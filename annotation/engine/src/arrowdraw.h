// The arrow's head geometry, object images and paint raster operation.
#pragma once

#include "objdraw.h"

namespace vad32an {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The two base points of a head with its tip at T pointing away from O, at
// a view scale in percent: 30 x scale / 100 long and as wide.
void arrowHeadBase(int scale, Point T, Point O, Point& b1, Point& b2);

// The line's end points in the object image (the first is the head end).
void arrowEnds(int16_t srDirection, int w, int h, Point& first, Point& second);

ObjectImages renderArrow(const Session& s, const AnnObject& o, const TypeRecord& rec, int w, int h, int penWidth,
                         bool mono);
// The frame's part of the same images.
ObjectImages renderArrow(const Session& s, const AnnObject& o, const TypeRecord& rec, const ImageFrame& f,
                         int penWidth, bool mono);
uint32_t arrowPaintRop(const AnnObject& o, const TypeRecord& rec, bool mono);

}  // namespace vad32an
