// Rendering rules of the rectangle family.
#include "rectdraw.h"

#include "raster.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Black and white: combine with the pattern, then invert the result.
void dither(QImage& img, Pattern p) {
  const QImage pat = pattern(p);
  QImage scratch = newImage(img.width(), img.height());
  bitBlt(scratch, 0, 0, img.width(), img.height(), &img, 0, 0, MERGECOPY, &pat);
  bitBlt(img, 0, 0, img.width(), img.height(), &scratch, 0, 0, NOTSRCCOPY);
}
}  // namespace

ObjectImages renderRectangle(const AnnObject& o, int w, int h, int penWidth, bool mono) {
  ObjectImages out;
  out.object = newImage(w + 1, h + 1);
  QImage& img = out.object;
  const TypeRecord& r = o.rec;
  const uint32_t C = o.colour, F = r.fillColour;
  if (!mono) {
    img.fill(kWhite);
    Pen pen{false, penWidth, quadToRgb(C)};
    Brush brush;
    if (r.filled) brush = {Brush::Solid, quadToRgb(F), nullptr};
    rectangle(img, 10, 10, w - 10, h - 10, pen, brush);
  } else {
    const bool bothBlack = isBlack(C) && isBlack(F);
    const bool bothWhite = isWhite(C) && isWhite(F);
    const QImage sparse = pattern(Pattern::Sparse);
    Pen pen;
    Brush brush;
    if (!o.opaque) {
      img.fill(bothBlack ? kBlack : kWhite);
      pen = bothBlack ? Pen{false, penWidth, kBlack} : Pen{true, 0, 0};
      if (r.filled)
        brush = bothBlack ? Brush{Brush::Solid, kBlack, nullptr} : Brush{Brush::PatternBrush, 0, &sparse};
    } else {
      img.fill(kBlack);
      pen = Pen{false, penWidth, bothWhite ? kBlack : kWhite};
      if (r.filled) brush = Brush{Brush::Solid, bothWhite ? kBlack : kWhite, nullptr};
    }
    rectangle(img, 10, 10, w - 10, h - 10, pen, brush);
    Pattern p = Pattern::Black;
    if (isBlack(C))
      p = Pattern::White;
    else if (!o.opaque || !isWhite(C))
      p = Pattern::Checkerboard;
    dither(img, p);
    if (!o.opaque) patBlt(img, 0, 0, img.width(), img.height(), DSTINVERT);
  }
  if (!(o.selected & OBJ_COPY) && o.opaque) {
    out.mask = newImage(w + 1, h + 1);
    out.mask.fill(kBlack);
    Brush brush;
    if (r.filled) brush = {Brush::Solid, kWhite, nullptr};
    rectangle(out.mask, 10, 10, w - 10, h - 10, Pen{false, penWidth, kWhite}, brush);
  }
  return out;
}

uint32_t rectanglePaintRop(const AnnObject& o, bool monochromeMode) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (monochromeMode) return (o.opaque && isWhite(o.colour) && isWhite(o.rec.fillColour)) ? SRCPAINT : SRCAND;
  return o.rec.dwRop;
}

void paintImages(QImage& target, int x, int y, const ObjectImages& images, uint32_t rop) {
  const int w = images.object.width(), h = images.object.height();
  if (!images.mask.isNull()) bitBlt(target, x, y, w, h, &images.mask, 0, 0, SRCPAINT);
  bitBlt(target, x, y, w, h, &images.object, 0, 0, rop);
}

}  // namespace vad32an
