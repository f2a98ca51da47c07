// The rectangle family's object images (rectangle, highlight, white-out and
// black-out) in colour and in black and white, and how they are painted.
#pragma once

#include <QImage>

#include "objdraw.h"

namespace vad32an {

// w and h are the window rectangle's width and height; penWidth is
// scale x width / 100. `mono` is monochrome mode or a view mode other than 0.
ObjectImages renderRectangle(const AnnObject& o, int w, int h, int penWidth, bool mono);
// The frame's part of the same images.
ObjectImages renderRectangle(const AnnObject& o, const ImageFrame& f, int penWidth, bool mono);
uint32_t rectanglePaintRop(const AnnObject& o, bool monochromeMode);

// The rectangle family's draw routine: flags 1 save, 2 erase, 4 render, 8 paint.
int16_t drawRectangleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                            uint32_t extra);

}  // namespace vad32an
