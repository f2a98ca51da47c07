// The draw routine the shape types share: save the background (flag 1),
// restore it (2), render the object image and mask (4), paint them (8), or
// the dotted XOR outline while the object is being created or moved. Each
// type supplies its render, its paint raster operation and its outline.
#pragma once

#include <QImage>
#include <QRegion>

#include "model.h"

namespace vad32an {

struct ObjectImages {
  QImage object;  // srObject, (w + 1) x (h + 1)
  QImage mask;    // srMask, null when the object has none
};

struct ShapeDrawer {
  const char* routine;  // the draw routine's name in traces
  uint16_t renderSkip;  // state bits under which flag 4 does nothing
  uint16_t saveSkip;    // state bits under which flag 1 does nothing
  // w and h: the window rectangle's width and height; `mono`: monochrome mode.
  ObjectImages (*render)(const Session& s, const AnnObject& o, const TypeRecord& rec, int w, int h, int penWidth,
                         bool mono);
  uint32_t (*paintRop)(const AnnObject& o, const TypeRecord& rec, bool mono);
  void (*outline)(QImage& dc, const AnnObject& o, const TypeRecord& rec);
};

int16_t drawShape(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip, uint32_t extra,
                  const ShapeDrawer& drawer);

// The copies of the clip rectangle between the DC and one of the object's
// bitmaps (each the size of its window rectangle, placed there): toDc from
// the bitmap onto the DC, else from the DC into the bitmap. It reads the
// window rectangle at each call, so it follows a render that moves it.
struct ClipBlit {
  const Session& s;
  const AnnObject& o;
  const WinRect& clip;
  void operator()(QImage& to, bool toDc, const QImage* from, uint32_t rop) const;
};

// Flag 1: what the DC shows under the object, saved into its background
// bitmap (devObjects[3]). A new bitmap, or one whose size no longer matches
// the window rectangle, takes the whole rectangle; otherwise the clip
// rectangle is taken, or with a region only its pixels inside the clip.
// False when the bitmap could not be made.
bool saveBackground(const Session& s, AnnObject& o, const QImage& dc, const WinRect& clip,
                    const QRegion* region = nullptr);

// Flag 8: the mask ORed first (opaque objects), then the image with its raster operation.
void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop);

// Monochrome mode: no window, and a target bitmap of one plane of one bit.
bool monochromeMode(const Session& s);

}  // namespace vad32an
