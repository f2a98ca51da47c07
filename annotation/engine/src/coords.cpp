// Image, window and client coordinates under zoom, aspect and rotation; the
// visible area and the snap grid.
#include <algorithm>
#include <cstdlib>

#include "model.h"

namespace vad32an {

namespace {
// Scales are percentages, held at 1 or more so that toImage never divides by zero. The vertical
// one also takes the aspect in percent: scale 50 with aspect 200 gives 100.
int32_t scaleX(const Session& s) { return std::max<int32_t>(1, s.scale); }
int32_t scaleY(const Session& s) { return std::max<int32_t>(1, (int32_t(s.scale) * s.aspect) / 100); }

// Divides by the percentage and rounds half away from zero. 15 at 200 percent gives 150000 / 200 =
// 750, then (750 + 50) / 100 = 8. Working on the magnitude and restoring the sign makes -15 give
// -8, and 64 bits keep the product from overflowing.
int32_t toImage(int32_t v, int32_t f) {
  const int64_t m = std::llabs(int64_t(v));
  const int32_t r = static_cast<int32_t>((m * 10000 / f + 50) / 100);
  return v < 0 ? -r : r;
}
int32_t toWindow(int32_t v, int32_t f) {
  const int64_t m = std::llabs(int64_t(v));
  const int32_t r = static_cast<int32_t>(((m * f * 100) / 100 + 50) / 100);
  return v < 0 ? -r : r;
}
}  // namespace

int32_t windowToImageX(const Session& s, int32_t v) { return toImage(v, scaleX(s)); }
int32_t windowToImageY(const Session& s, int32_t v) { return toImage(v, scaleY(s)); }
int32_t imageToWindowX(const Session& s, int32_t v) { return toWindow(v, scaleX(s)); }
int32_t imageToWindowY(const Session& s, int32_t v) { return toWindow(v, scaleY(s)); }

// The turn is made in image units and the scale applied afterwards, so the horizontal scale acts
// on whichever image axis now lies horizontally. At 90 degrees in a 100 x 200 image, (10, 20)
// becomes (200 - 20, 10) = (180, 10) before scaling.
void imageToWindowPoint(const Session& s, int32_t& x, int32_t& y) {
  const int32_t W = s.imageWidth, H = s.imageHeight;
  int32_t rx = x, ry = y;
  switch (s.rotation) {
    case 90: rx = H - y; ry = x; break;
    case 180: rx = W - x; ry = H - y; break;
    case 270: rx = y; ry = W - x; break;
    default: break;
  }
  x = imageToWindowX(s, rx);
  y = imageToWindowY(s, ry);
}

// Undoes imageToWindowPoint in reverse order, scale first and then the turn: at 90 degrees (180,
// 10) comes back as (10, 200 - 180) = (10, 20). Rounding can lose a pixel under zoom.
void windowToImagePoint(const Session& s, int32_t& x, int32_t& y) {
  const int32_t W = s.imageWidth, H = s.imageHeight;
  const int32_t sx = windowToImageX(s, x), sy = windowToImageY(s, y);
  switch (s.rotation) {
    case 90: x = sy; y = H - sx; break;
    case 180: x = W - sx; y = H - sy; break;
    case 270: x = W - sy; y = sx; break;
    default: x = sx; y = sy; break;
  }
}

WinRect normalised(WinRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// A turn can carry the top left corner to another corner, so the edges are put in order before the
// margin of 10 window pixels is added. The margin does not scale with the zoom.
WinRect imageToWindowRect(const Session& s, const WinRect& r) {
  WinRect w = r;
  imageToWindowPoint(s, w.left, w.top);
  imageToWindowPoint(s, w.right, w.bottom);
  w = normalised(w);
  w.left -= 10;
  w.top -= 10;
  w.right += 10;
  w.bottom += 10;
  return w;
}

// Takes no margin off: at 100 percent, 50..80 becomes 40..90 in the window and returns as 40..90.
WinRect windowToImageRect(const Session& s, const WinRect& r) {
  WinRect i = r;
  windowToImagePoint(s, i.left, i.top);
  windowToImagePoint(s, i.right, i.bottom);
  return normalised(i);
}

// Edges are inclusive, hence the - 1: with no scroll, a client width of 800 over a scaled width of
// 500 ends at 499.
WinRect visibleArea(const Session& s) {
  WinRect v;
  v.left = s.hScroll;
  v.top = s.vScroll;
  v.right = std::min<int32_t>(v.left + s.clientWidth - 1, s.scaledWidth - 1);
  v.bottom = std::min<int32_t>(v.top + s.clientHeight - 1, s.scaledHeight - 1);
  return v;
}

WinRect pageWindowRect(const Session& s) {
  const bool turned = s.rotation == 90 || s.rotation == 270;
  const int32_t w = turned ? s.imageHeight : s.imageWidth, h = turned ? s.imageWidth : s.imageHeight;
  // Right below left is how this code expresses an empty rectangle; see isEmpty.
  if (w <= 0 || h <= 0) return {0, 0, -1, -1};
  return {0, 0, imageToWindowX(s, w), imageToWindowY(s, h)};
}

bool isEmpty(const WinRect& r) { return r.right < r.left || r.bottom < r.top; }

// Gives the piece of an object's window rectangle worth drawing: what lies on the page and, in
// band drawing, also in the visible area. When nothing does, the result is an empty rectangle at
// the object's corner.
WinRect drawnPart(const Session& s, const WinRect& window) {
  const WinRect w = normalised(window);
  WinRect page = pageWindowRect(s);
  if (s.bandDrawing) page = rectsMeet(page, visibleArea(s)) ? intersection(page, visibleArea(s)) : WinRect{0, 0, -1, -1};
  if (isEmpty(page) || !rectsMeet(w, page)) return {w.left, w.top, w.left - 1, w.top - 1};
  WinRect part = intersection(w, page);
  // The start is rounded down to a multiple of 8 counted from the object's own corner, not from
  // the page: with w.left 100 and part.left 113, 13 becomes 8 and the part starts at 108. It may
  // thus begin up to 7 pixels before the page, but never before the object.
  part.left = w.left + ((part.left - w.left) & ~7);
  part.top = w.top + ((part.top - w.top) & ~7);
  return part;
}

bool rectsMeet(const WinRect& a, const WinRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Meaningful only after rectsMeet has said yes; for rectangles that are apart the edges come out
// reversed.
WinRect intersection(const WinRect& a, const WinRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Adding the remainder once more rounds to the nearest multiple: with g = 10, 14 gives 18 / 10 = 1
// and so 10, while 15 gives 20 / 10 = 2 and so 20. g must not be zero.
static int32_t snapValue(int32_t v, int32_t g) { return ((v + (v % g)) / g) * g; }

// Takes client coordinates, but the grid lies in image units, so the point goes through scroll,
// zoom and rotation and back again. A step below 1 switches snapping off, and a null coordinate
// counts as 0.
void snapPoint(const Session& s, int32_t* x, int32_t* y) {
  const int32_t g = s.gridStep;
  if (g < 1) return;
  int32_t wx = (x ? *x : 0) + s.hScroll;
  int32_t wy = (y ? *y : 0) + s.vScroll;
  windowToImagePoint(s, wx, wy);
  // The rotation may carry a window axis onto the other image axis, so both
  // are snapped and only the coordinates given are written back.
  int32_t ix = snapValue(wx, g), iy = snapValue(wy, g);
  imageToWindowPoint(s, ix, iy);
  if (x) *x = ix - s.hScroll;
  if (y) *y = iy - s.vScroll;
}

// While an object is being created or moved its rectangle is in client coordinates, so only the
// scroll is added. Otherwise it is in image coordinates and is converted, with the margin, unless
// both validity flags vouch for the stored result.
WinRect objectWindowRect(Session& s, AnnObject& o) {
  if (o.selected & (OBJ_CREATING | OBJ_MOVING))
    return {o.rect.left + s.hScroll, o.rect.top + s.vScroll, o.rect.right + s.hScroll,
            o.rect.bottom + s.vScroll};
  if (o.cacheValid && o.winRectValid) return o.winRect;
  o.winRect = imageToWindowRect(s, o.rect);
  return o.winRect;
}

}  // namespace vad32an

using namespace vad32an;

// Direction 2 goes from image to window and adds the margin; other values go from window to image.
// The result is 0 in every case, and rectOut stays untouched when the session is invalid.
VAD32AN_API int16_t an_TranslateRect(int16_t session, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t* rectOut, int16_t direction) {
  Session* s = validSession(session);
  if (!s || !rectOut) return 0;
  const WinRect in{x1, y1, x2, y2};
  const WinRect r = direction == 2 ? imageToWindowRect(*s, in) : windowToImageRect(*s, in);
  rectOut[0] = r.left;
  rectOut[1] = r.top;
  rectOut[2] = r.right;
  rectOut[3] = r.bottom;
  return 0;
}

// count is the number of x, y pairs. Each pair is read whole before it is written, so in and out
// may be the same array. Unlike rectangles, points get no margin.
VAD32AN_API int16_t an_TranslatePoints(int16_t session, const int32_t* in, int32_t* out, int16_t count,
                                       int16_t direction) {
  Session* s = validSession(session);
  if (!s || !in || !out || count < 1) return 0;
  for (int i = 0; i < count; ++i) {
    int32_t x = in[2 * i], y = in[2 * i + 1];
    if (direction == 2)
      imageToWindowPoint(*s, x, y);
    else
      windowToImagePoint(*s, x, y);
    out[2 * i] = x;
    out[2 * i + 1] = y;
  }
  return 0;
}

VAD32AN_API int16_t an_SnapToGrid(int16_t session, int32_t* x, int32_t* y) {
  Session* s = validSession(session);
  if (!s) return kFail;
  snapPoint(*s, x, y);
  return 0;
}

// Returns the former step. 0 turns the grid off, and a negative step changes nothing, which makes
// it a plain query.
VAD32AN_API int16_t an_SetSnapToGrid(int16_t session, int16_t step) {
  Session* s = validSession(session);
  if (!s) return kFail;
  const int16_t old = s->gridStep;
  if (step >= 0) s->gridStep = step;
  return old;
}

VAD32AN_API int16_t an_GetSnapToGrid(int16_t session) {
  Session* s = validSession(session);
  if (!s) return kFail;
  return s->gridStep;
}
