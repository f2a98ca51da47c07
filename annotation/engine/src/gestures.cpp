// Creation gestures of the rectangle family, the circle and the arrow: the
// object follows the pointer as a dotted XOR outline from button down to
// button up, clamped to the page, and then becomes a rendered object.
#include <algorithm>

#include "model.h"
#include "note.h"

namespace vad32an {

namespace {

// Carries rectangles, circles and arrows through a drag in three steps: start fills the object
// from the tool defaults, proceed moves its outline, and finish turns it into image coordinates
// and renders it. The later steps act on the session's current object, so it must be the one that
// was started. During the drag the object's rect holds client coordinates, with the fixed corner
// in left/top and the moving one in right/bottom, so right may be less than left. The functions at
// the end choose the steps by type family, sending notes and stamps to their own handlers.
enum class Kind { Rect, Circle, Arrow };

// A client coordinate kept so that 0 <= v + scroll <= the scaled size.
int32_t clampToPage(int32_t v, int32_t scroll, int32_t scaled) {
  // With scroll 100 and scaled size 800, v = -150 becomes -100 (page position 0) and v = 750
  // becomes 700 (page position 800).
  if (v + scroll < 0) return -scroll;
  if (v + scroll > scaled) return scaled - scroll;
  return v;
}

void clampPoint(const Session& s, int32_t& x, int32_t& y) {
  x = clampToPage(x, s.hScroll, s.scaledWidth);
  y = clampToPage(y, s.vScroll, s.scaledHeight);
}

Tool toolFor(Kind k) { return k == Kind::Rect ? TOOL_RECT : k == Kind::Circle ? TOOL_CIRC : TOOL_AROW; }

const char* nameOf(Kind k, int step) {
  // Rows follow the order of Kind and columns the steps start, continue, finish, since both are
  // used directly as indexes. A new Kind needs a row in the same place.
  static const char* names[3][3] = {
      {"an_StartCreatingRectangle", "an_ContinueCreatingRectangle", "an_FinishCreatingRectangle"},
      {"an_StartCreatingCircle", "an_ContinueCreatingCircle", "an_FinishCreatingCircle"},
      {"an_StartCreatingArrow", "an_ContinueCreatingArrow", "an_FinishCreatingArrow"}};
  return names[static_cast<int>(k)][step];
}

int16_t start(Kind k, int16_t idx, int32_t x, int32_t y, uint32_t object) {
  Session* s = validSession(idx);
  if (!s) return kFail;
  AnnObject* o = lockObject(*s, object, nameOf(k, 0), "!pObj");
  if (!o) return kFail;
  s->process = ANN_PROCESS_CREATING;
  clampPoint(*s, x, y);
  const ToolDefault& d = s->defaults[toolFor(k)];
  // Both corners begin at the pressed point; only right and bottom move afterwards.
  o->rect = {x, y, x, y};
  o->objType = d.base.type;
  // The rectangle tool in use names the family member (rectangle,
  // highlight or white-out); the family shares one default.
  if (k == Kind::Rect && isRectFamily(s->toolType)) o->objType = s->toolType;
  o->colour = d.base.colour;
  o->opaque = d.base.opaque;
  o->viewMode = d.base.viewMode;
  o->field = d.base.field;
  o->rec = d.rec;
  // A provisional direction until finish works out the real one. It equals what finish gives for a
  // drag that never moved.
  if (k == Kind::Arrow) o->rec.srDirection = -12;
  o->page = s->curPage;
  o->selected = OBJ_CREATING;
  // Neither a cached picture nor a window rectangle from earlier use of the object may count as
  // current.
  o->cacheValid = o->winRectValid = 0;
  o->next = o->nextSelected = 0;
  return 0;
}

AnnObject* creatingObject(Session& s, Kind k, int step) {
  AnnObject* o = lockObject(s, s.current, nameOf(k, step), "!pObj");
  return o;
}

// Adds the scroll offsets to the client coordinates of the drag. Corners keep their order, so the
// result is not normalised.
WinRect gestureWindowRect(const Session& s, const AnnObject& o) {
  return {o.rect.left + s.hScroll, o.rect.top + s.vScroll, o.rect.right + s.hScroll, o.rect.bottom + s.vScroll};
}

int16_t proceed(Kind k, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* s = validSession(idx);
  if (!s) return kFail;
  AnnObject* o = creatingObject(*s, k, 1);
  if (!o) return kFail;
  const uint32_t h = s->current;
  drawObject(idx, dc, h, 8, gestureWindowRect(*s, *o), 0);  // erases the outline
  clampPoint(*s, x, y);
  // The object is fetched again by its handle, so no pointer is carried over from before the draw.
  o = objects().get(h);
  o->rect.right = x;
  o->rect.bottom = y;
  // Draws the outline at its new place. The next step erases it by drawing the same rectangle
  // again, so rect must not change in between.
  drawObject(idx, dc, h, 8, gestureWindowRect(*s, *o), 0);
  return 0;
}

// The 10 x 10 minimum, grown towards the middle of the page.
void applyMinimumSize(const Session& s, WinRect& r) {
  // Edges are inclusive, hence the + 1 here and the 9 below. On a scaled width of 800, left 500
  // and right 503 give left 494, as 503 is past the middle; top 100 and bottom 102 on a height of
  // 1000 give bottom 109. Expects left <= right and top <= bottom.
  if (r.right - r.left + 1 < 10) {
    if (r.right > s.scaledWidth / 2)
      r.left = r.right - 9;
    else
      r.right = r.left + 9;
  }
  if (r.bottom - r.top + 1 < 10) {
    if (r.top < s.scaledHeight / 2)
      r.bottom = r.top + 9;
    else
      r.top = r.bottom - 9;
  }
}

int16_t finish(Kind k, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  AnnObject* o = creatingObject(s, k, 2);
  if (!o) return kFail;
  const uint32_t h = s.current;
  // Removes the last outline, so it has to run before the corner changes.
  drawObject(idx, dc, h, 8, gestureWindowRect(s, *o), 0);
  clampPoint(s, x, y);
  o = objects().get(h);
  o->rect.right = x;
  o->rect.bottom = y;
  // Clears OBJ_CREATING before the final rendering.
  o->selected = 0;
  WinRect w;
  if (k == Kind::Arrow) {
    // The start point is where the drag began; the head sits at its end.
    const int32_t x0 = o->rect.left, y0 = o->rect.top, x1 = x, y1 = y;
    int16_t dir;
    // The sign tells up (negative) from down, and the size tells the side: -12 up-left, -3
    // up-right, 3 down-left, 12 down-right. A level drag counts as up and a vertical one as left.
    // Dragging from (100,100) to (160,40) gives -3 with top 40 and bottom 100.
    if (y0 >= y1) {
      w.top = y1, w.bottom = y0;
      dir = x1 <= x0 ? -12 : -3;
    } else {
      w.top = y0, w.bottom = y1;
      dir = x1 <= x0 ? 3 : 12;
    }
    w.left = std::min(x0, x1), w.right = std::max(x0, x1);
    w = {w.left + s.hScroll, w.top + s.vScroll, w.right + s.hScroll, w.bottom + s.vScroll};
    // srDirection keeps the direction as dragged on screen, while direction holds it after
    // conversion for the session's rotation. Both are needed because the sorted rectangle no
    // longer tells where the drag began.
    o->rec.srDirection = dir;
    o->rec.direction = rotateDirection(dir, s.rotation, true);
    o->rect = windowToImageRect(s, w);
  } else {
    // A drag up or to the left leaves the corners swapped, so they are put in order before the
    // conversion and the minimum size, which arrows do not get.
    w = normalised(gestureWindowRect(s, *o));
    WinRect r = windowToImageRect(s, w);
    applyMinimumSize(s, r);
    o->rect = r;
  }
  // Computed back from the stored rectangle instead of reusing w, since the conversion and the
  // minimum size may have changed it.
  o->winRect = imageToWindowRect(s, o->rect);
  o->winRectValid = 1;
  const WinRect page{0, 0, s.scaledWidth - 1, s.scaledHeight - 1};
  // Only the part on the page is drawn; if the object does not meet the page at all, its whole
  // rectangle is passed on.
  const WinRect area = rectsMeet(o->winRect, page) ? intersection(o->winRect, page) : o->winRect;
  drawObject(idx, dc, h, 13, area, 0);
  return 0;
}

}  // namespace

int16_t an_StartCreatingRectangle(int16_t session, int32_t x, int32_t y, uint32_t object) {
  return start(Kind::Rect, session, x, y, object);
}
int16_t an_ContinueCreatingRectangle(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return proceed(Kind::Rect, session, dc, x, y);
}
int16_t an_FinishCreatingRectangle(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return finish(Kind::Rect, session, dc, x, y);
}
int16_t an_StartCreatingCircle(int16_t session, int32_t x, int32_t y, uint32_t object) {
  return start(Kind::Circle, session, x, y, object);
}
int16_t an_ContinueCreatingCircle(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return proceed(Kind::Circle, session, dc, x, y);
}
int16_t an_FinishCreatingCircle(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return finish(Kind::Circle, session, dc, x, y);
}
int16_t an_StartCreatingArrow(int16_t session, int32_t x, int32_t y, uint32_t object) {
  return start(Kind::Arrow, session, x, y, object);
}
int16_t an_ContinueCreatingArrow(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return proceed(Kind::Arrow, session, dc, x, y);
}
int16_t an_FinishCreatingArrow(int16_t session, uint32_t dc, int32_t x, int32_t y) {
  return finish(Kind::Arrow, session, dc, x, y);
}

// Only the note's start receives dc. An unknown family, or a stamp in an invalid session, gives
// kFail.
int16_t startCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y, uint32_t object) {
  switch (typeFamily(type)) {
    case 1: return an_StartCreatingPostIt(session, x, y, object, dc);
    case 0: return an_StartCreatingRectangle(session, x, y, object);
    case 2: return an_StartCreatingCircle(session, x, y, object);
    case 4: return an_StartCreatingArrow(session, x, y, object);
    case 3: return validSession(session) ? stampStartCreating(*validSession(session), x, y, object) : kFail;
    default: return kFail;
  }
}

int16_t continueCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y) {
  switch (typeFamily(type)) {
    case 1: return an_ContinueCreatingPostIt(session, dc, x, y);
    case 0: return an_ContinueCreatingRectangle(session, dc, x, y);
    case 2: return an_ContinueCreatingCircle(session, dc, x, y);
    case 4: return an_ContinueCreatingArrow(session, dc, x, y);
    // The stamp functions take a Session reference, so the session index is checked here before it
    // is dereferenced.
    case 3: return validSession(session) ? stampContinueCreating(*validSession(session), session, dc, x, y) : kFail;
    default: return kFail;
  }
}

// The same type must be passed in all three steps, because the family is worked out afresh each
// time and is not remembered from the start.
int16_t finishCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y) {
  switch (typeFamily(type)) {
    case 1: return an_FinishCreatingPostIt(session, dc, x, y);
    case 0: return an_FinishCreatingRectangle(session, dc, x, y);
    case 2: return an_FinishCreatingCircle(session, dc, x, y);
    case 4: return an_FinishCreatingArrow(session, dc, x, y);
    case 3: return validSession(session) ? stampFinishCreating(*validSession(session), session, dc, x, y) : kFail;
    default: return kFail;
  }
}

}  // namespace vad32an
