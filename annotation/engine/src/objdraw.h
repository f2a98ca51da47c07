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
  QImage object;  // srObject: the frame's part of the (w + 1) x (h + 1) image
  QImage mask;    // srMask, null when the object has none
};

// The part of an object image a render makes. The whole image is (w + 1) x
// (h + 1) for a window rectangle w wide and h high; the part starts at (x,
// y) of it (multiples of 8) and is width x height (at least 1 x 1 is made).
// A render draws what falls into the part exactly as the whole image has it.
struct ImageFrame {
  int w = 0, h = 0;
  int x = 0, y = 0;
  int width = 1, height = 1;
  static ImageFrame whole(int w, int h) { return {w, h, 0, 0, w + 1, h + 1}; }
  // The part of the window rectangle given in window coordinates.
  static ImageFrame of(const WinRect& window, const WinRect& part);
};

struct ShapeDrawer {
  const char* routine;  // the draw routine's name in traces
  uint16_t renderSkip;  // state bits under which flag 4 does nothing
  uint16_t saveSkip;    // state bits under which flag 1 does nothing
  // The frame's part of the images; `mono`: monochrome mode.
  ObjectImages (*render)(const Session& s, const AnnObject& o, const TypeRecord& rec, const ImageFrame& f,
                         int penWidth, bool mono);
  uint32_t (*paintRop)(const AnnObject& o, const TypeRecord& rec, bool mono);
  void (*outline)(QImage& dc, const AnnObject& o, const TypeRecord& rec);
};

int16_t drawShape(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip, uint32_t extra,
                  const ShapeDrawer& drawer);

// The copies of the clip rectangle between the DC and one of the object's
// bitmaps, which lies at `part` (window coordinates; the object's imagePart
// or backPart): toDc from the bitmap onto the DC, else from the DC into the
// bitmap. Only what the clip and the part share is copied.
struct ClipBlit {
  const Session& s;
  const WinRect& clip;
  void operator()(QImage& to, bool toDc, const QImage* from, const WinRect& part, uint32_t rop) const;
};

// Flag 1: what the DC shows under the object, saved into its background
// bitmap (devObjects[3]), which covers the drawn part of the window
// rectangle (backPart). A new bitmap, or one whose size no longer matches
// that part, takes the whole part; otherwise the clip rectangle is taken, or
// with a region only its pixels inside the clip. False when the bitmap could
// not be made.
bool saveBackground(const Session& s, AnnObject& o, const QImage& dc, const WinRect& clip,
                    const QRegion* region = nullptr);

// Flag 8: the mask ORed first (opaque objects), then the image with its raster operation.
void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop);

// Monochrome mode: no window, and a target bitmap of one plane of one bit
// (a one-bit page drawn in bands, or as the bitmap host tells).
bool monochromeMode(const Session& s);

}  // namespace vad32an
