// The rectangle family's object images (rectangle, highlight, white-out and
// black-out) in colour and in black and white, and how they are painted.
#pragma once

#include <QImage>

#include "model.h"

namespace vad32an {

struct ObjectImages {
  QImage object;  // srObject, (w + 1) x (h + 1)
  QImage mask;    // srMask, null when the object has none
};

// w and h are the window rectangle's width and height; penWidth is
// scale x width / 100. `mono` is monochrome mode or a view mode other than 0.
ObjectImages renderRectangle(const AnnObject& o, int w, int h, int penWidth, bool mono);
uint32_t rectanglePaintRop(const AnnObject& o, bool monochromeMode);
// Flag 8: the mask ORed first (opaque objects), then the image with its raster operation.
void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop);

}  // namespace vad32an

namespace vad32an {
// The rectangle family's draw routine: flags 1 save, 2 erase, 4 render, 8 paint.
int16_t drawRectangleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip);
// Monochrome mode: no window, and a target bitmap of one plane of one bit.
bool monochromeMode(const Session& s);
}  // namespace vad32an
