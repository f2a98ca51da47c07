// Rendering rules of the circle: the ellipse 10 pixels inside the window
// rectangle, outlined and optionally filled.
#include "circledraw.h"

#include "raster.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

ObjectImages render(const Session&, const AnnObject& o, const TypeRecord& rec, const ImageFrame& f, int penWidth,
                    bool mono) {
  if (o.selected & OBJ_COPY) return {selectionCopyImage(f.w, f.h, f.x, f.y, f.width, f.height), QImage()};
  return renderCircle(o, rec, f, penWidth, mono);
}

void outline(QImage& dc, const AnnObject& o, const TypeRecord&) {
  xorDottedRect(dc, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
}

// The circle renders while it is being created (only a move stops it) and
// saves its background whatever its state.
const ShapeDrawer kCircle{"an_DrawCircle", OBJ_MOVING, 0, render, circlePaintRop, outline};
}  // namespace

ObjectImages renderCircle(const AnnObject& o, const TypeRecord& rec, int w, int h, int penWidth, bool mono) {
  return renderCircle(o, rec, ImageFrame::whole(w, h), penWidth, mono);
}

ObjectImages renderCircle(const AnnObject& o, const TypeRecord& rec, const ImageFrame& f, int penWidth, bool mono) {
  ObjectImages out;
  out.object = newImage(f.width, f.height);
  QImage& img = out.object;
  // Ellipse(10, 10, w - 9, h - 9) of the whole image, in the part.
  const int l = 10 - f.x, t = 10 - f.y, r = f.w - 9 - f.x, b = f.h - 9 - f.y;
  const bool bw = mono || o.viewMode != 0;
  if (bw) {
    img.fill(kBlack);
    Brush brush;
    if (rec.filled) brush = {Brush::Solid, kWhite, nullptr};
    ellipse(img, l, t, r, b, Pen{false, penWidth, kWhite}, brush);
    dither(img, isBlack(o.colour) ? Pattern::White : Pattern::Checkerboard);
    // Combined by XOR, the image must be black where the page stays: only
    // the circle's own pixels invert the page under them.
    if (mono && !o.opaque) patBlt(img, 0, 0, img.width(), img.height(), DSTINVERT);
  } else {
    img.fill(kWhite);
    Brush brush;
    if (rec.filled) brush = {Brush::Solid, quadToRgb(rec.fillColour), nullptr};
    ellipse(img, l, t, r, b, Pen{false, penWidth, quadToRgb(o.colour)}, brush);
  }
  if (!mono && !(o.selected & OBJ_COPY) && o.opaque) {
    out.mask = newImage(f.width, f.height);
    out.mask.fill(kBlack);
    Brush brush;
    if (rec.filled) brush = {Brush::Solid, kWhite, nullptr};
    ellipse(out.mask, l, t, r, b, Pen{false, penWidth, kWhite}, brush);
  }
  return out;
}

uint32_t circlePaintRop(const AnnObject& o, const TypeRecord& rec, bool mono) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (mono) return o.opaque ? SRCAND : SRCINVERT;
  return rec.dwRop;
}

int16_t drawCircleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                         uint32_t extra) {
  return drawShape(s, o, dc, mask, clip, extra, kCircle);
}

}  // namespace vad32an
