// Per-type hit and region tests of rectangles, circles and arrows, the shared
// handle test of the object frame, body cursors and the arrow's directions.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model.h"
#include "note.h"

namespace vad32an {

// Decides whether a point or a selection region meets an object, and which handle of a selected
// object a point is on. hitTestObject sends notes to their own routine, finds the window rectangle
// of other objects, tries the handles of a selection copy first and then the body test for the
// family. The visible shape lies 10 pixels inside that rectangle, and the margin holds the
// handles. Arrow tests need the direction as seen on the rotated page, so setArrowViewDirection
// has to run on a record before its srDirection is used.
bool isWhite(uint32_t c) { return (c & 0x00FFFFFF) == 0x00FFFFFF; }
bool isBlack(uint32_t c) { return (c & 0x00FFFFFF) == 0; }

// Type and cursor number do not run in step (0x200F is skipped), so the number cannot be computed
// from the type. Unknown types give 0.
uint16_t bodyCursor(uint16_t type) {
  switch (type) {
    case ANN_TYPE_RECT: return 0x2009;
    case ANN_TYPE_CIRCLE: return 0x200A;
    case ANN_TYPE_POSTIT: return 0x200B;
    case ANN_TYPE_BITMAP: return 0x200C;
    case ANN_TYPE_ARROW: return 0x200D;
    case ANN_TYPE_HILITE: return 0x200E;
    case ANN_TYPE_WHITEOUT: return 0x2010;
    default: return 0;
  }
}

// Every table row holds the four directions once, so the inverse search finds one match and undoes
// the forward turn: at 90 degrees -12 becomes -3, and the inverse of -3 is -12. A value outside
// the four comes back unchanged.
int16_t rotateDirection(int16_t d, int rotation, bool inverse) {
  static const int16_t dirs[4] = {-12, -3, 3, 12};
  static const int16_t table[4][4] = {
      {-12, -3, 3, 12}, {-3, 12, -12, 3}, {12, 3, -3, -12}, {3, -12, 12, -3}};
  // Any angle other than 90, 180 or 270 uses the first row, which changes nothing.
  const int row = rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0;
  for (int i = 0; i < 4; ++i) {
    if (!inverse && dirs[i] == d) return table[row][i];
    if (inverse && table[row][i] == d) return dirs[i];
  }
  return d;
}

void setArrowViewDirection(const Session& s, TypeRecord& r) {
  r.srDirection = rotateDirection(r.direction, s.rotation, false);
}

namespace {

// The record a routine reads: a selection copy reaches it through its original.
const TypeRecord* recordOf(const AnnObject& o) {
  if (o.selected & OBJ_COPY) {
    const AnnObject* orig = objects().get(o.original);
    return orig ? &orig->rec : nullptr;
  }
  return &o.rec;
}

// A hit on a copy marks its original; the copy's own state changes only on request, and then
// OBJ_COPY is kept so that the chain walks still recognise it.
void markHit(AnnObject& o, bool alsoCopy) {
  if (o.selected & OBJ_COPY) {
    if (AnnObject* orig = objects().get(o.original)) orig->selected = 1;
    if (alsoCopy) o.selected = OBJ_COPY | 1;
  } else {
    o.selected = 1;
  }
}

// Expects a point already inside the rectangle, so the distances are not negative. Corners are
// tried before edge middles, so on a small frame where the zones overlap the corner wins.
uint16_t frameHandles(const WinRect& w, int32_t px, int32_t py) {
  const int32_t W = w.right - w.left, H = w.bottom - w.top;
  const bool nearL = px - w.left < 11, nearR = w.right - px < 11;
  const int32_t dx = px - w.left, dy = py - w.top;
  // The middle zone is about 10 pixels wide: a width of 100 accepts offsets 45 to 55.
  const bool midX = dx >= (W - 10) / 2 && dx <= (W + 10) / 2;
  const bool midY = dy >= (H - 10) / 2 && dy <= (H + 10) / 2;
  if (py - w.top < 11) {
    if (nearL) return 0x20;
    if (nearR) return 0x40;
    if (midX) return 2;
  } else if (w.bottom - py < 11) {
    if (nearL) return 0x80;
    if (nearR) return 0x100;
    if (midX) return 4;
  }
  if (nearL && midY) return 8;
  if (nearR && midY) return 0x10;
  return 0;
}

// Only the two corners at the ends of the line react: top left and bottom right for -12 and 12,
// top right and bottom left otherwise.
uint16_t arrowHandles(const WinRect& w, int32_t px, int32_t py, int16_t dir) {
  const bool nearL = px - w.left < 11, nearR = w.right - px < 11;
  const bool diag = dir == -12 || dir == 12;
  if (py - w.top < 11) {
    if (nearL && diag) return 0x20;
    if (nearR && !diag) return 0x40;
  } else if (w.bottom - py < 11) {
    if (nearL && !diag) return 0x80;
    if (nearR && diag) return 0x100;
  }
  return 0;
}

// The arrow's line in window coordinates, through the inset rectangle's corners.
void arrowLine(const WinRect& w, int16_t dir, double& x1, double& y1, double& x2, double& y2) {
  if (dir == -3 || dir == 3) {
    x1 = w.right - 10, y1 = w.top + 10, x2 = w.left + 10, y2 = w.bottom - 10;
  } else {
    x1 = w.left + 10, y1 = w.top + 10, x2 = w.right - 10, y2 = w.bottom - 10;
  }
}

// The sign tells on which side of the endless line through both ends the point lies. Two equal
// ends give 0, which avoids a division by zero.
double signedDistance(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return 0;
  return ((px - x1) * dy - (py - y1) * dx) / len;
}

bool rectShape(const AnnObject& o, const TypeRecord& r, const WinRect& w, int32_t px, int32_t py) {
  if (r.filled) return px > w.left + 10 && px < w.right - 10 && py > w.top + 10 && py < w.bottom - 10;
  // The outline is hit from both sides of each edge: width 1 gives a band of 2, so a left edge at
  // 10 accepts x from 8 to 12.
  const int32_t band = r.width + 1;
  return std::abs(py - (w.top + 10)) <= band || std::abs(py - (w.bottom - 10)) <= band ||
         std::abs(px - (w.right - 10)) <= band || std::abs(px - (w.left + 10)) <= band;
}

bool circleShape(const Session& s, const TypeRecord& r, const WinRect& w, int32_t px, int32_t py) {
  const double L = w.left + 10, T = w.top + 10, R = w.right - 10, B = w.bottom - 10;
  const double cx = (L + R) / 2, cy = (T + B) / 2;
  if (r.filled) {
    // The extra pixel counts both edge pixels as part of the ellipse.
    const double a = (R - L + 1) / 2, b = (B - T + 1) / 2;
    const double u = (px - cx) / a, v = (py - cy) / b;
    return u * u + v * v <= 1;
  }
  const double a = (R - L) / 2, b = (B - T) / 2;
  // Scale acts as a percentage: at 100 a line of width 1 gives a tolerance of 3 pixels.
  const double t = s.scale * r.width * 0.01 + 2.0;
  bool hit = false;
  // Solves the ellipse for x at the point's height: with half axes 50 and 30 and a point 18 below
  // the centre, xs is 1600 and the outline lies 40 from the centre. A negative value means that
  // the height misses the ellipse.
  const double xs = (a * a / (b * b)) * (b * b - (py - cy) * (py - cy));
  if (b != 0 && xs >= 0) {
    const double xe = std::sqrt(xs);
    const double ox = px < (w.left + 10 + w.right - 10) / 2 ? cx - xe : cx + xe;
    hit = hit || std::fabs(px - ox) <= t;
  }
  // The same test along the other axis. Near the top and bottom the outline runs almost level, and
  // a point just above it has no crossing at its height, so the first test alone would miss it.
  const double ys = (b * b / (a * a)) * (a * a - (px - cx) * (px - cx));
  if (a != 0 && ys >= 0) {
    const double ye = std::sqrt(ys);
    const double oy = py < (w.top + 10 + w.bottom - 10) / 2 ? cy - ye : cy + ye;
    hit = hit || std::fabs(py - oy) <= t;
  }
  return hit;
}

bool arrowShape(const Session& s, const TypeRecord& r, const WinRect& w, int32_t px, int32_t py) {
  double x1, y1, x2, y2;
  arrowLine(w, r.srDirection, x1, y1, x2, y2);
  const double d = std::fabs(signedDistance(x1, y1, x2, y2, px, py));
  // At least 2 pixels to each side keep a thin or reduced arrow selectable; width 7 at scale 50
  // gives 3.5.
  const double t = std::max(2.0, s.scale * r.width * 0.01);
  return d <= t;
}

}  // namespace

// Returns 0 for a miss, 1 for the body, or a handle code of 2 and up. With mark unset nothing is
// written to the object.
uint16_t hitTestObject(Session& s, int32_t x, int32_t y, uint32_t object, int mode, bool several, bool mark) {
  AnnObject* o = lockObject(s, object, "IsSelected", "!pObj");
  if (o && o->objType == ANN_TYPE_POSTIT) return an_IsPostItSelected(sessionIndex(s), x, y, object, mode, several, mark);
  if (!o || mode == 3) return 0;
  const int fam = typeFamily(o->objType);
  if (fam != 0 && fam != 2 && fam != 3 && fam != 4) return 0;  // notes come with their type
  const TypeRecord* r = recordOf(*o);
  if (!r) return 0;
  // Works on a local copy, so the turned direction is not written back into the object's record.
  TypeRecord rec = *r;
  if (fam == 4) setArrowViewDirection(s, rec);
  WinRect w = normalised(objectWindowRect(s, *o));
  // The incoming point is relative to the visible area; adding the scroll offsets brings it into
  // the coordinates of the object's rectangle.
  const int32_t px = x + s.hScroll, py = y + s.vScroll;
  if (px < w.left || px > w.right || py < w.top || py > w.bottom) return 0;
  // Handles exist only on a copy that is selected alone; with several selected, a point on a
  // handle is judged as body.
  if ((o->selected & OBJ_COPY) && !several) {
    const uint16_t code = fam == 4 ? arrowHandles(w, px, py, rec.srDirection) : frameHandles(w, px, py);
    if (code) {
      if (mark) o->selected = OBJ_COPY | code;
      return code;
    }
  }
  bool hit = false;
  if (fam == 0) hit = rectShape(*o, rec, w, px, py);
  if (fam == 2) hit = circleShape(s, rec, w, px, py);
  if (fam == 4) hit = arrowShape(s, rec, w, px, py);
  // A stamp's body: every point more than 10 pixels inside each edge.
  if (fam == 3) hit = px > w.left + 10 && px < w.right - 10 && py > w.top + 10 && py < w.bottom - 10;
  if (!hit) return 0;
  // For the rectangle family only the original is marked, and its copy keeps the state it had.
  if (mark) markHit(*o, fam != 0);
  return 1;
}

bool regionTest(Session& s, uint32_t object, const WinRect& region) {
  AnnObject* o = lockObject(s, object, "SelectRegion", "!pObj");
  if (!o) return false;
  const WinRect w = normalised(objectWindowRect(s, *o));
  // Tests use the visible shape, without the 10-pixel handle margin.
  const WinRect E{w.left + 10, w.top + 10, w.right - 10, w.bottom - 10};
  const WinRect& R = region;
  if (R.left <= E.left && R.right >= E.right && R.top <= E.top && R.bottom >= E.bottom) return true;
  const bool spansV = R.top <= E.top && R.bottom >= E.bottom;
  const bool spansH = R.left <= E.left && R.right >= E.right;
  auto inX = [&](int32_t v) { return v >= E.left && v <= E.right; };
  auto inY = [&](int32_t v) { return v >= E.top && v <= E.bottom; };
  // The region covers the full height and one of its sides cuts through the shape's box, or the
  // same with width and top or bottom.
  if ((spansV && (inX(R.left) || inX(R.right))) || (spansH && (inY(R.top) || inY(R.bottom)))) return true;
  const int32_t cxs[4] = {R.left, R.right, R.left, R.right};
  const int32_t cys[4] = {R.top, R.top, R.bottom, R.bottom};
  if (o->objType == ANN_TYPE_ARROW) {
    TypeRecord rec = o->rec;
    setArrowViewDirection(s, rec);
    double x1, y1, x2, y2;
    arrowLine(w, rec.srDirection, x1, y1, x2, y2);
    double d[4];
    // Signs that differ between two corners place them on opposite sides of the arrow's line; a
    // corner exactly on the line gives 0 and counts too.
    for (int i = 0; i < 4; ++i) d[i] = signedDistance(x1, y1, x2, y2, cxs[i], cys[i]);
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (d[i] * d[j] <= 0) return true;
    return false;
  }
  if (o->objType == ANN_TYPE_CIRCLE) {
    const double cx = (E.left + E.right) / 2.0, cy = (E.top + E.bottom) / 2.0;
    const double a = (E.right - E.left + 1) / 2.0, b = (E.bottom - E.top + 1) / 2.0;
    int inside = 0, outside = 0;
    for (int i = 0; i < 4; ++i) {
      const double u = (cxs[i] - cx) / a, v = (cys[i] - cy) / b;
      const double q = u * u + v * v;
      if (q <= 1) ++inside;
      if (q >= 1) ++outside;
    }
    // An ellipse is convex, so four corners inside put the whole region inside, where a hollow
    // circle has nothing to select.
    if (inside == 4) return o->rec.filled != 0;
    if (inside > 0 && outside > 0) return true;
    return (cx >= R.left && cx <= R.right) || (cy >= R.top && cy <= R.bottom);
  }
  return true;
}

}  // namespace vad32an
