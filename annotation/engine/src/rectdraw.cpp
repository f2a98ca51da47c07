// Rendering rules of the rectangle family.
#include "rectdraw.h"

#include <algorithm>

#include "raster.h"

namespace vad32an {

using namespace gdi;

namespace {
// Builds the object image and optional mask of a rectangle-type object and picks the raster
// operation that puts them on the page. drawRectangleObject hands the callbacks in kFamily to the
// shared drawShape. Selection copies get a selection image and are painted with XOR, while other
// objects are rendered in colour or in black and white. A view mode other than 0 counts as black
// and white for both the image and the raster operation, which have to agree.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
}  // namespace

ObjectImages renderRectangle(const AnnObject& o, int w, int h, int penWidth, bool mono) {
  return renderRectangle(o, ImageFrame::whole(w, h), penWidth, mono);
}

ObjectImages renderRectangle(const AnnObject& o, const ImageFrame& f, int penWidth, bool mono) {
  ObjectImages out;
  // The bitmap covers only the frame's part, so the corners below may lie outside it: for an image
  // 200 wide and a part starting at x = 50, l is -40 and r is 140.
  out.object = newImage(f.width, f.height);
  QImage& img = out.object;
  // Rectangle(10, 10, w - 10, h - 10) of the whole image, in the part.
  const int l = 10 - f.x, t = 10 - f.y, r = f.w - 10 - f.x, b = f.h - 10 - f.y;
  const TypeRecord& rec = o.rec;
  const uint32_t C = o.colour, F = rec.fillColour;
  if (!mono) {
    img.fill(kWhite);
    Pen pen{false, penWidth, quadToRgb(C)};
    Brush brush;
    if (rec.filled) brush = {Brush::Solid, quadToRgb(F), nullptr};
    rectangle(img, l, t, r, b, pen, brush);
  } else {
    const bool bothBlack = isBlack(C) && isBlack(F);
    const bool bothWhite = isWhite(C) && isWhite(F);
    const QImage sparse = pattern(Pattern::Sparse);
    Pen pen;
    Brush brush;
    if (!o.opaque) {
      img.fill(bothBlack ? kBlack : kWhite);
      pen = bothBlack ? Pen{false, penWidth, kBlack} : Pen{true, 0, 0};
      if (rec.filled)
        brush = bothBlack ? Brush{Brush::Solid, kBlack, nullptr} : Brush{Brush::PatternBrush, 0, &sparse};
    } else {
      img.fill(kBlack);
      pen = Pen{false, penWidth, bothWhite ? kBlack : kWhite};
      if (rec.filled) brush = Brush{Brush::Solid, bothWhite ? kBlack : kWhite, nullptr};
    }
    rectangle(img, l, t, r, b, pen, brush);
    // Only the object's colour and opacity choose the pattern, not the fill: black gives White,
    // opaque white keeps Black, the rest get Checkerboard.
    Pattern p = Pattern::Black;
    if (isBlack(C))
      p = Pattern::White;
    else if (!o.opaque || !isWhite(C))
      p = Pattern::Checkerboard;
    dither(img, p);
    if (!o.opaque) patBlt(img, 0, 0, img.width(), img.height(), DSTINVERT);
  }
  // Selection copies and transparent objects leave the mask an empty QImage.
  if (!(o.selected & OBJ_COPY) && o.opaque) {
    out.mask = newImage(f.width, f.height);
    out.mask.fill(kBlack);
    Brush brush;
    if (rec.filled) brush = {Brush::Solid, kWhite, nullptr};
    rectangle(out.mask, l, t, r, b, Pen{false, penWidth, kWhite}, brush);
    // In black and white an opaque white object is ORed onto the page (its
    // image is white all over): only its shape may whiten the page, never
    // the band around it.
    if (mono && isWhite(C) && isWhite(F)) bitBlt(img, 0, 0, img.width(), img.height(), &out.mask, 0, 0, SRCAND);
  }
  return out;
}

// XOR lets a second painting of a copy restore the page. In black and white, OR lets an all-white
// opaque object whiten the page, while AND can only darken it.
uint32_t rectanglePaintRop(const AnnObject& o, bool monochromeMode) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (monochromeMode) return (o.opaque && isWhite(o.colour) && isWhite(o.rec.fillColour)) ? SRCPAINT : SRCAND;
  return o.rec.dwRop;
}

}  // namespace vad32an

namespace vad32an {

namespace {
ObjectImages renderFamily(const Session&, const AnnObject& o, const TypeRecord&, const ImageFrame& f, int penWidth,
                          bool mono) {
  if (o.selected & OBJ_COPY) return {selectionCopyImage(f.w, f.h, f.x, f.y, f.width, f.height), QImage()};
  return renderRectangle(o, f, penWidth, mono || o.viewMode != 0);
}

uint32_t familyRop(const AnnObject& o, const TypeRecord& rec, bool mono) {
  // rectanglePaintRop reads the record from the object, so a local copy carries the given one and
  // o stays unchanged.
  AnnObject view = o;
  view.rec = rec;
  return rectanglePaintRop(view, mono || o.viewMode != 0);
}

void familyOutline(QImage& dc, const AnnObject& o, const TypeRecord&) {
  // XOR makes the outline its own eraser: a second call with the same rect restores the pixels.
  xorDottedRect(dc, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
}

const ShapeDrawer kFamily{"an_DrawRectangle", OBJ_CREATING | OBJ_MOVING, OBJ_CREATING | OBJ_MOVING,
                          renderFamily, familyRop, familyOutline};
}  // namespace

int16_t drawRectangleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                            uint32_t extra) {
  return drawShape(s, o, dc, mask, clip, extra, kFamily);
}

}  // namespace vad32an
