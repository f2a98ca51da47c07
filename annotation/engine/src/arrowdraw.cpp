// Rendering rules of the arrow: a shaft between two corners of the window
// rectangle inset by 10, with open or filled heads.
#include "arrowdraw.h"

#include <cmath>

#include "raster.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// A point of the whole image in the frame's part.
Point inPart(Point p, const ImageFrame& f) { return {p.x - f.x, p.y - f.y}; }

// The head's geometry is worked out in the whole image and moved into the
// part afterwards, so that a part draws the same pixels as the whole.
void drawHead(QImage& img, const ImageFrame& f, int scale, Point T, Point O, uint16_t style, const Pen& pen,
              const Brush& brush) {
  Point b1, b2;
  arrowHeadBase(scale, T, O, b1, b2);
  // The shift must follow arrowHeadBase, whose casts cut toward zero. With f.x = 20, a base at
  // 10.6 becomes 10 and then -10; shifting first would give -9.4, cut to -9, one pixel off.
  T = inPart(T, f), b1 = inPart(b1, f), b2 = inPart(b2, f);
  if (style == 2 || style == 3) {
    line(img, T.x, T.y, b1.x, b1.y, pen);
    line(img, T.x, T.y, b2.x, b2.y, pen);
  } else {
    const int xy[6] = {T.x, T.y, b1.x, b1.y, b2.x, b2.y};
    polygon(img, xy, 3, pen, brush);
  }
}

// Heads first (the far one for double-headed styles), then the shaft.
void drawArrowShape(QImage& img, const ImageFrame& f, int scale, int16_t dir, uint16_t style, QRgb colour,
                    int penWidth) {
  Point first, second;
  arrowEnds(dir, f.w, f.h, first, second);
  const Pen pen{false, penWidth, colour};
  const Brush brush{Brush::Solid, colour, nullptr};
  if (style == 3 || style == 5) drawHead(img, f, scale, second, first, style, pen, brush);
  // Styles 2 to 5 carry a head at first, and 3 and 5 also one at second. A style outside that
  // range leaves a bare shaft.
  if (style >= 2 && style <= 5) drawHead(img, f, scale, first, second, style, pen, brush);
  const Point a = inPart(first, f), b = inPart(second, f);
  line(img, a.x, a.y, b.x, b.y, pen);
}

bool diagonal(int16_t dir) { return dir == -12 || dir == 12; }

// Each line starts at the corner where arrowEnds puts first, but runs through the rectangle's true
// corners, without the inset of 10.
void outline(QImage& dc, const AnnObject& o, const TypeRecord& rec) {
  const WinRect& r = o.rect;
  switch (rec.srDirection) {
    case 3: xorDottedLine(dc, r.left, r.bottom, r.right, r.top); break;
    case 12: xorDottedLine(dc, r.right, r.bottom, r.left, r.top); break;
    case -3: xorDottedLine(dc, r.right, r.top, r.left, r.bottom); break;
    default: xorDottedLine(dc, r.left, r.top, r.right, r.bottom); break;
  }
}

const ShapeDrawer kArrow{"an_DrawArrow", OBJ_CREATING | OBJ_MOVING, OBJ_CREATING | OBJ_MOVING, renderArrow,
                         arrowPaintRop, outline};
}  // namespace

// The base centre lies size from T toward O, and b1 and b2 sit half of size to either side. At
// scale 100 with T = (10,10) and O = (110,10), L = 30, W = -15 and a = 0, giving b1 = (40,-5) and
// b2 = (40,25).
void arrowHeadBase(int scale, Point T, Point O, Point& b1, Point& b2) {
  const int size = 30 * scale / 100;
  // atan only covers slopes between -90 and 90 degrees, so the sign of L tells which side O is on.
  const double L = O.x > T.x ? size : -size;
  const double W = O.y > T.y ? size / 2 : -(size / 2);
  double a;
  if (T.x != O.x) {
    const double q = double(T.y - O.y) / double(T.x - O.x);
    a = q == 0 ? 0.0 : std::atan(q);
  } else {
    // With equal x, L is always negative, so the angle alone picks up or down: 90 degrees for O
    // above T, 270 otherwise.
    a = T.y > O.y ? 1.570795 : 4.712385;
  }
  const double c = std::cos(a), s = std::sin(a);
  b1 = {static_cast<int>(T.x + (L * c - W * s)), static_cast<int>(T.y + (L * s + W * c))};
  b2 = {static_cast<int>(T.x + (L * c + W * s)), static_cast<int>(T.y + (L * s - W * c))};
}

// The sign of dir swaps the ends of one diagonal. For w = 100, h = 60, direction 3 gives first =
// (10,50) and second = (90,10).
void arrowEnds(int16_t dir, int w, int h, Point& first, Point& second) {
  switch (dir) {
    case -3: first = {w - 10, 10}, second = {10, h - 10}; break;
    case 3: first = {10, h - 10}, second = {w - 10, 10}; break;
    case 12: first = {w - 10, h - 10}, second = {10, 10}; break;
    default: first = {10, 10}, second = {w - 10, h - 10}; break;
  }
}

ObjectImages renderArrow(const Session& s, const AnnObject& o, const TypeRecord& rec, const ImageFrame& f,
                         int penWidth, bool mono) {
  ObjectImages out;
  out.object = newImage(f.width, f.height);
  QImage& img = out.object;
  const int w = f.w, h = f.h;
  // Here only two 9 by 9 squares are drawn, at the ends of the arrow's diagonal. SRCINVERT from
  // arrowPaintRop then inverts under the white and leaves the target alone under the black.
  if (o.selected & OBJ_COPY) {
    img.fill(kBlack);
    if (diagonal(rec.srDirection)) {
      patBlt(img, -f.x, -f.y, 9, 9, WHITENESS);
      patBlt(img, w - 9 - f.x, h - 9 - f.y, 9, 9, WHITENESS);
    } else {
      patBlt(img, w - 9 - f.x, -f.y, 9, 9, WHITENESS);
      patBlt(img, -f.x, h - 9 - f.y, 9, 9, WHITENESS);
    }
    return out;
  }
  const Pattern pat = isBlack(o.colour) ? Pattern::White : Pattern::Checkerboard;
  if (mono) {
    img.fill(kBlack);
    drawArrowShape(img, f, s.scale, rec.srDirection, rec.headType, o.opaque ? kBlack : kWhite, penWidth);
    dither(img, pat);
  } else if (o.viewMode == 2) {
    img.fill(kBlack);
    drawArrowShape(img, f, s.scale, rec.srDirection, rec.headType, kWhite, penWidth);
    dither(img, pat);
  } else {
    img.fill(kWhite);
    drawArrowShape(img, f, s.scale, rec.srDirection, rec.headType, quadToRgb(o.colour), penWidth);
  }
  // The mask repeats the same shape in white on black, so it covers the same pixels as the
  // coloured arrow. In other cases out.mask stays as constructed.
  if (!mono && o.opaque && o.viewMode == 0) {
    out.mask = newImage(f.width, f.height);
    out.mask.fill(kBlack);
    drawArrowShape(out.mask, f, s.scale, rec.srDirection, rec.headType, kWhite, penWidth);
  }
  return out;
}

ObjectImages renderArrow(const Session& s, const AnnObject& o, const TypeRecord& rec, int w, int h, int penWidth,
                         bool mono) {
  return renderArrow(s, o, rec, ImageFrame::whole(w, h), penWidth, mono);
}

// The tests follow the order of the branches in renderArrow, OBJ_COPY first; change both together,
// or an image gets painted with the wrong operation.
uint32_t arrowPaintRop(const AnnObject& o, const TypeRecord& rec, bool mono) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (mono || o.viewMode == 2) return SRCAND;
  return rec.dwRop;
}

int16_t drawArrowObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                        uint32_t extra) {
  // Rendering follows the view rotation; an outline keeps the gesture's direction.
  if ((mask & 4) && !(o.selected & (OBJ_COPY | OBJ_CREATING | OBJ_MOVING))) setArrowViewDirection(s, o.rec);
  // The direction must be settled by now, since renderArrow and outline, passed in through kArrow,
  // pick their corners from srDirection.
  return drawShape(s, o, dc, mask, clip, extra, kArrow);
}

}  // namespace vad32an
