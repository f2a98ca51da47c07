// The circle's object images in colour and in black and white, and how they
// are painted.
#pragma once

#include "objdraw.h"

namespace vad32an {

// w and h: the window rectangle's width and height; `mono`: monochrome mode.
ObjectImages renderCircle(const AnnObject& o, const TypeRecord& rec, int w, int h, int penWidth, bool mono);
// The frame's part of the same images.
ObjectImages renderCircle(const AnnObject& o, const TypeRecord& rec, const ImageFrame& f, int penWidth, bool mono);
uint32_t circlePaintRop(const AnnObject& o, const TypeRecord& rec, bool mono);

}  // namespace vad32an
