// The selection: selection copies in select mode, the chain of originals in
// draw mode, clicks, drags, drops, region selection and the mode changes.
#include <algorithm>
#include <vector>

#include "model.h"

namespace vad32an {

namespace {

std::vector<uint32_t> copyList(const Session& s) {
  std::vector<uint32_t> out;
  for (uint32_t h = s.current; h;) {
    const AnnObject* c = objects().get(h);
    if (!c || !(c->selected & OBJ_COPY)) break;
    out.push_back(h);
    h = c->next;
  }
  return out;
}

bool selectionExists(const Session& s) {
  const AnnObject* c = objects().get(s.current);
  return c && (c->selected & (OBJ_COPY | 1));
}

// Draws the copies that lie in the visible area.
void drawCopies(Session& s, int16_t idx, uint32_t dc, uint16_t mode, bool reverse) {
  std::vector<uint32_t> copies = copyList(s);
  // A copy's saved background may contain copies drawn before it, so erasing has to run from last
  // to first.
  if (reverse) std::reverse(copies.begin(), copies.end());
  const WinRect vis = visibleArea(s);
  for (uint32_t h : copies) {
    AnnObject* c = objects().get(h);
    const WinRect w = objectWindowRect(s, *c);
    if (rectsMeet(w, vis)) drawObject(idx, dc, h, mode, w, 0);
  }
}

// Copies become drag outlines: OBJ_MOVING and their client rectangles.
void startMoving(Session& s, int16_t idx, uint32_t dc) {
  for (uint32_t h : copyList(s)) {
    AnnObject* c = objects().get(h);
    const WinRect w = normalised(objectWindowRect(s, *c));
    c->selected |= OBJ_MOVING;
    // Client coordinates without the band of 10 that surrounds the shape in its window rectangle.
    // With hScroll 30, a window left of 110 becomes 90 and a right of 310 becomes 270.
    c->rect = {w.left - s.hScroll + 10, w.top - s.vScroll + 10, w.right - s.hScroll - 10,
               w.bottom - s.vScroll - 10};
    drawObject(idx, dc, h, 8, objectWindowRect(s, *c), 0);
  }
}

// Body code 1 moves all four sides and a corner code moves two: 64 gives 2 | 4, right and top. A
// code with several bits set moves nothing.
uint16_t sidesOf(uint16_t code) {
  // bit 0 left, 1 right, 2 top, 3 bottom
  switch (code & OBJ_HITMASK) {
    case 1: return 0xF;
    case 2: return 4;
    case 4: return 8;
    case 8: return 1;
    case 16: return 2;
    case 32: return 1 | 4;
    case 64: return 2 | 4;
    case 128: return 1 | 8;
    case 256: return 2 | 8;
    default: return 0;
  }
}

// Swaps -12 with -3 and 3 with 12, while flipVertical pairs the codes the other way, so both flips
// together negate a code: 3 becomes 12, then -3.
int16_t flipHorizontal(int16_t d) {
  switch (d) {
    case -12: return -3;
    case -3: return -12;
    case 3: return 12;
    case 12: return 3;
    default: return d;
  }
}
int16_t flipVertical(int16_t d) {
  switch (d) {
    case -12: return 3;
    case 3: return -12;
    case -3: return 12;
    case 12: return -3;
    default: return d;
  }
}

// On the grid: a moved body snaps its top-left corner and carries the rest
// along; a handle snaps the sides it moves. Nothing is pushed off the page.
void snapSides(const Session& s, const WinRect& before, WinRect& r, uint16_t sides) {
  const int32_t minX = -s.hScroll, maxX = s.scaledWidth - s.hScroll;
  const int32_t minY = -s.vScroll, maxY = s.scaledHeight - s.vScroll;
  if (sides == 0xF) {
    int32_t x = r.left, y = r.top;
    snapPoint(s, &x, &y);
    int32_t sx = x - before.left, sy = y - before.top;
    // One shift goes to both sides, so the size is kept. The max keeps the bounds in order for an
    // object wider than the page: with a page of 500, no scroll and sides at 100 and 700, both
    // bounds are -100 and the left side lands on 0.
    sx = std::clamp(sx, minX - before.left, std::max(minX - before.left, maxX - before.right));
    sy = std::clamp(sy, minY - before.top, std::max(minY - before.top, maxY - before.bottom));
    r = {before.left + sx, before.top + sy, before.right + sx, before.bottom + sy};
    return;
  }
  // Clamped after snapping, since a grid point may lie off the page. A side may cross its opposite
  // here; finishMoveSelected puts them in order.
  if (sides & 1) snapPoint(s, &r.left, nullptr), r.left = std::clamp(r.left, minX, maxX);
  if (sides & 2) snapPoint(s, &r.right, nullptr), r.right = std::clamp(r.right, minX, maxX);
  if (sides & 4) snapPoint(s, nullptr, &r.top), r.top = std::clamp(r.top, minY, maxY);
  if (sides & 8) snapPoint(s, nullptr, &r.bottom), r.bottom = std::clamp(r.bottom, minY, maxY);
}

}  // namespace

int16_t numSelected(const Session& s) {
  return inSelectMode(s) ? static_cast<int16_t>(copyList(s).size()) : 0;
}

// The copy takes the original's geometry, colour and view mode but not its type record. Callers
// link it with addToSelectedList.
uint32_t makeCopy(Session& s, uint32_t original, uint16_t state) {
  AnnObject* o = lockObject(s, original, "MakeCopy", "!pOrig");
  if (!o) return 0;
  const uint32_t h = createObject(s);
  if (!h) return 0;
  // Fetched again because createObject has changed the object table since the first lookup.
  o = objects().get(original);
  AnnObject* c = objects().get(h);
  c->objType = o->objType;
  c->page = o->page;
  c->selected = state;
  c->rect = o->rect;
  c->winRect = objectWindowRect(s, *o);
  c->winRectValid = 1;
  c->colour = o->colour;
  c->viewMode = o->viewMode;
  c->original = original;
  return h;
}

// Erases and frees the copies, then clears the originals' hit bits and chain. s.current is left on
// the first original, so callers that want nothing current set it to 0 themselves.
void destroySelectedList(Session& s, int16_t idx, uint32_t dc, uint32_t flag) {
  std::vector<uint32_t> copies = copyList(s);
  if (!copies.empty()) {
    const uint32_t firstOriginal = objects().get(copies.front())->original;
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
      AnnObject* c = objects().get(*it);
      drawObject(idx, dc, *it, 2, objectWindowRect(s, *c), flag);
      freeObject(*it);
    }
    s.current = firstOriginal;
  }
  for (uint32_t h = s.current; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    const uint32_t next = o->nextSelected;
    o->selected &= ~(OBJ_HITMASK);
    o->nextSelected = 0;
    h = next;
  }
}

int16_t enterSelectMode(Session& s, int16_t idx, uint32_t dc) {
  if (inSelectMode(s)) return 0;
  endTextEditing(s);
  s.toolType = ANN_TOOL_SELECT;
  std::vector<uint32_t> chain;
  // The chain is gathered and unlinked first, because addToSelectedList builds it anew from an
  // empty s.current.
  for (uint32_t h = s.current; h;) {
    AnnObject* o = objects().get(h);
    if (!o || (o->selected & OBJ_COPY) || !(o->selected & 1)) break;
    chain.push_back(h);
    h = o->nextSelected;
    o->nextSelected = 0;
  }
  s.current = 0;
  for (uint32_t h : chain) {
    objects().get(h)->selected = 1;
    if (uint32_t c = makeCopy(s, h, OBJ_COPY | 1)) addToSelectedList(s, h, c);
  }
  drawCopies(s, idx, dc, 13, false);
  return 0;
}

// Leaving a selection clears the selected state of the whole object list, not just of the chain,
// and keeps the first original current. Without copies, only text editing ends and the tool
// changes.
int16_t enterDrawMode(Session& s, int16_t idx, uint32_t dc, uint16_t toolType) {
  endTextEditing(s);
  if (inSelectMode(s) && !copyList(s).empty()) {
    drawCopies(s, idx, dc, 2, true);
    std::vector<uint32_t> copies = copyList(s);
    const uint32_t firstOriginal = objects().get(copies.front())->original;
    for (uint32_t h : copies) freeObject(h);
    for (uint32_t h = s.list; h;) {
      AnnObject* o = objects().get(h);
      if (!o) break;
      o->selected = 0;
      o->nextSelected = 0;
      h = o->next;
    }
    s.current = firstOriginal;
  }
  s.toolType = toolType;
  return 0;
}

uint16_t checkIfSelected(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y, uint32_t head,
                         int mode, bool several, bool select, uint32_t* out) {
  // The first pass only checks: an object that cannot be locked ends the call before anything is
  // drawn or changed. Both passes stop at the first later page, which relies on a list sorted by
  // page.
  std::vector<uint32_t> items;
  for (uint32_t h = head; h;) {
    AnnObject* o = lockObject(s, h, "an_CheckIfSelected", "!pObj");
    if (!o) return 0;
    if (o->page > s.curPage) break;
    h = o->next;
  }
  for (uint32_t h = head; h;) {
    AnnObject* o = objects().get(h);
    if (o->page > s.curPage) break;
    const bool copy = o->selected & OBJ_COPY;
    // A selected original is left out, since its copy answers for it; one being edited still
    // counts.
    if (o->page == s.curPage && (o->selected == 0 || copy || (o->selected & OBJ_EDITING))) items.push_back(h);
    h = o->next;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const uint32_t h = *it;
    const bool copy = objects().get(h)->selected & OBJ_COPY;
    // A hit in mode 1 replaces the selection, while mode 3 makes the object current without a copy
    // and other modes add to the selection.
    if (select && mode == 1 && !copy && selectionExists(s)) {
      // Only a body hit of a list object drops the selection, so test first.
      if (!hitTestObject(s, x, y, h, mode, several, false)) continue;
      destroySelectedList(s, idx, dc, 0);
      s.current = 0;
    }
    const uint16_t code = hitTestObject(s, x, y, h, mode, several, select);
    if (!code) continue;
    AnnObject* o = objects().get(h);
    if (!copy && select) {
      if (mode == 3) {
        s.current = h;
      } else if (uint32_t c = makeCopy(s, h, OBJ_COPY | code)) {
        // Saves and renders without painting, as startMoving shows the copy as an outline next.
        // The hit code stored in the copy tells sidesOf which sides to move.
        drawObject(idx, dc, c, 5, objectWindowRect(s, *objects().get(c)), 0);
        addToSelectedList(s, h, c);
      }
    } else if (copy && select && mode == 3) {
      s.current = h;
    }
    // A pure query answers a body hit with a cursor code and names the object; a handle hit
    // returns the raw code and leaves out untouched.
    if (!select && code == 1) {
      if (out) *out = h;
      return bodyCursor(o->objType);
    }
    return code;
  }
  return 0;
}

// Copies are tested before the object list, so a handle of the present selection wins over other
// objects. Mode 3 skips the copies and leaves the process and last point alone.
uint16_t isSelected(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y, int mode) {
  if (mode != 3) {
    enterSelectMode(s, idx, dc);
    drawCopies(s, idx, dc, 2, true);
    const size_t n = copyList(s).size();
    const uint16_t code = n ? checkIfSelected(s, idx, dc, x, y, s.current, mode, n > 1, true, nullptr) : 0;
    if (code) {
      startMoving(s, idx, dc);
      snapPoint(s, &x, &y);
      s.lastX = static_cast<int16_t>(x);
      s.lastY = static_cast<int16_t>(y);
      s.process = ANN_PROCESS_PRESSED;
      return code;
    }
    const AnnObject* first = objects().get(s.current);
    // Copies belonging to another page are dropped even when the mode would extend the selection.
    if (mode == 1 || (first && first->page != s.curPage)) {
      destroySelectedList(s, idx, dc, 0);
      s.current = 0;
    } else {
      drawCopies(s, idx, dc, 13, false);
    }
  }
  if (copyList(s).empty()) s.moveAnchor = 0;
  const uint16_t code = checkIfSelected(s, idx, dc, x, y, s.list, mode, false, true, nullptr);
  if (mode == 3) return code;
  if (code) {
    // The anchor is set when the first object is taken and kept while the selection grows.
    if (!s.moveAnchor) {
      const AnnObject* c = objects().get(s.current);
      s.moveAnchor = (c && (c->selected & OBJ_COPY)) ? c->original : s.current;
    }
    startMoving(s, idx, dc);
    s.process = ANN_PROCESS_PRESSED;
  }
  snapPoint(s, &x, &y);
  s.lastX = static_cast<int16_t>(x);
  s.lastY = static_cast<int16_t>(y);
  return code;
}

// Moves the outlines by the snapped pointer's distance from lastX and lastY. A current object that
// is not a copy sets ERR_NOT_EDITING but returns 0, not kFail.
int16_t moveSelected(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  AnnObject* cur = objects().get(s.current);
  if (!s.current) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  if (!cur) {
    s.lastError = ERR_LOCK;
    return kFail;
  }
  if (!(cur->selected & OBJ_COPY)) {
    s.lastError = ERR_NOT_EDITING;
    return 0;
  }
  snapPoint(s, &x, &y);
  int32_t dx = x - s.lastX, dy = y - s.lastY;
  const std::vector<uint32_t> copies = copyList(s);
  // Reduce the deltas so that no moved side leaves the page.
  int32_t minDx = INT32_MIN, maxDx = INT32_MAX, minDy = INT32_MIN, maxDy = INT32_MAX;
  for (uint32_t h : copies) {
    const AnnObject* c = objects().get(h);
    const uint16_t sides = sidesOf(c->selected);
    const WinRect r = c->rect;
    auto limitX = [&](int32_t v) {
      // With hScroll 30 and scaledWidth 400, a left side at 90 allows dx down to -120 and a right
      // side at 270 allows up to 100. The tightest limit over all copies applies to the whole
      // group.
      minDx = std::max(minDx, -(v + s.hScroll));
      maxDx = std::min(maxDx, s.scaledWidth - (v + s.hScroll));
    };
    auto limitY = [&](int32_t v) {
      minDy = std::max(minDy, -(v + s.vScroll));
      maxDy = std::min(maxDy, s.scaledHeight - (v + s.vScroll));
    };
    if (sides & 1) limitX(r.left);
    if (sides & 2) limitX(r.right);
    if (sides & 4) limitY(r.top);
    if (sides & 8) limitY(r.bottom);
  }
  // Zero stays within the range, which keeps the clamp bounds in order even when a side already
  // lies off the page.
  dx = std::clamp(dx, std::min(minDx, 0), std::max(maxDx, 0));
  dy = std::clamp(dy, std::min(minDy, 0), std::max(maxDy, 0));
  // Leaves process as it was, so a press that never moves can still end as a plain click.
  if (dx == 0 && dy == 0) return 0;
  for (uint32_t h : copies) drawObject(idx, dc, h, 8, objectWindowRect(s, *objects().get(h)), 0);
  for (uint32_t h : copies) {
    AnnObject* c = objects().get(h);
    const uint16_t sides = sidesOf(c->selected);
    WinRect r = c->rect;
    if (sides & 1) r.left += dx;
    if (sides & 2) r.right += dx;
    if (sides & 4) r.top += dy;
    if (sides & 8) r.bottom += dy;
    if (s.gridStep >= 1) snapSides(s, c->rect, r, sides);
    c->rect = r;
    // A body move keeps the size, so the original's rendered image stays valid; a resize
    // invalidates it.
    if (sides != 0xF)
      if (AnnObject* o = objects().get(c->original)) o->cacheValid = o->winRectValid = 0;
  }
  for (uint32_t h : copies) drawObject(idx, dc, h, 8, objectWindowRect(s, *objects().get(h)), 0);
  // Advances by the reduced delta, not to the pointer. Without a grid, a pointer 50 past the limit
  // has to come back those 50 before the outline moves again.
  s.lastX = static_cast<int16_t>(s.lastX + dx);
  s.lastY = static_cast<int16_t>(s.lastY + dy);
  s.process = ANN_PROCESS_MOVING;
  markPageDirty(s, s.curPage);
  return 0;
}

int16_t finishMoveSelected(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  AnnObject* cur = objects().get(s.current);
  if (!s.current) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  if (!cur) {
    s.lastError = ERR_LOCK;
    return kFail;
  }
  if (!(cur->selected & OBJ_COPY)) {
    s.lastError = ERR_NOT_EDITING;
    return 0;
  }
  if (s.process == ANN_PROCESS_PRESSED && (x != s.lastX || y != s.lastY)) s.process = ANN_PROCESS_MOVING;
  const bool dragged = s.process == ANN_PROCESS_MOVING;
  const std::vector<uint32_t> copies = copyList(s);
  for (uint32_t h : copies) drawObject(idx, dc, h, 8, objectWindowRect(s, *objects().get(h)), 0);
  if (dragged) {
    // The originals still hold their old rectangles, so these two passes cover the places they are
    // about to leave: erase from last to first, then save and paint in order.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
      AnnObject* o = objects().get(objects().get(*it)->original);
      if (o) paintArea(s, idx, dc, objectWindowRect(s, *o), 2, 0);
    }
    for (uint32_t h : copies) {
      AnnObject* o = objects().get(objects().get(h)->original);
      if (o) paintArea(s, idx, dc, objectWindowRect(s, *o), 9, 0);
    }
    markPageDirty(s, s.curPage);
  }
  for (uint32_t h : copies) {
    AnnObject* c = objects().get(h);
    AnnObject* o = objects().get(c->original);
    if (!o) continue;
    const bool resized = sidesOf(c->selected) != 0xF;
    WinRect w{c->rect.left + s.hScroll, c->rect.top + s.vScroll, c->rect.right + s.hScroll,
              c->rect.bottom + s.vScroll};
    if (o->objType == ANN_TYPE_ARROW) {
      // Must run before normalised hides the crossing. The direction is turned to the screen,
      // flipped there and turned back for storage, because the crossed sides are those seen on
      // screen.
      int16_t sr = rotateDirection(o->rec.direction, s.rotation, false);
      if (w.left > w.right) sr = flipHorizontal(sr);
      if (w.top > w.bottom) sr = flipVertical(sr);
      o->rec.srDirection = sr;
      o->rec.direction = rotateDirection(sr, s.rotation, true);
    }
    w = normalised(w);
    o->rect = windowToImageRect(s, w);
    o->winRect = imageToWindowRect(s, o->rect);
    o->winRectValid = 1;
    o->selected = 1;
    c->rect = o->rect;
    c->winRect = o->winRect;
    c->selected = OBJ_COPY | 1;
    if (resized) {
      o->cacheValid = 0;
      const int16_t needed = drawObject(idx, dc, c->original, 4, o->winRect, 0);
      // A note whose text needs more room grows by its own rotation; its copy follows.
      int rotation = s.rotation;
      objectRotation(s, c->original, rotation);
      if (o->objType == ANN_TYPE_POSTIT && needed > 0 && needed != kFail && growNote(s, *o, needed, rotation)) {
        o->winRectValid = 1;
        // growNote has changed the rectangle, so the image rendered just above no longer fits and
        // is rendered again.
        drawObject(idx, dc, c->original, 4, o->winRect, 0);
        c->rect = o->rect;
        c->winRect = o->winRect;
        c->cacheValid = 0;
      }
    }
  }
  // Runs after the loop has given the originals their new rectangles, so overlapping objects are
  // painted in their final places.
  if (dragged) {
    for (uint32_t h : copies) {
      AnnObject* o = objects().get(objects().get(h)->original);
      if (o) paintArea(s, idx, dc, o->winRect, 9, 0);
    }
  }
  drawCopies(s, idx, dc, 13, false);
  s.process = ANN_PROCESS_IDLE;
  return 0;
}

}  // namespace vad32an

using namespace vad32an;

VAD32AN_API int16_t an_EnterSelectMode(int16_t session, uint32_t dc) {
  Session* s = validSession(session);
  return s ? enterSelectMode(*s, session, dc) : kFail;
}

VAD32AN_API int16_t an_EnterDrawMode(int16_t session, uint32_t dc, uint16_t toolType) {
  Session* s = validSession(session);
  return s ? enterDrawMode(*s, session, dc, toolType) : kFail;
}

VAD32AN_API int16_t an_NumSelected(int16_t session) {
  Session* s = validSession(session);
  return s ? numSelected(*s) : kFail;
}

VAD32AN_API int16_t an_UnselectAll(int16_t session, uint32_t dc, uint32_t flag) {
  Session* s = validSession(session);
  if (!s) return 0;
  destroySelectedList(*s, session, dc, flag);
  s->current = 0;
  return 0;
}

// Tests without selecting, copies first and then the list. Handle codes become cursor codes only
// for a single selected object: 32, left and top, gives 0x2001. Over a handle, object stays 0.
VAD32AN_API int16_t an_IsCursorOverAnything(int16_t session, int16_t x, int16_t y, uint32_t* object) {
  Session* s = validSession(session);
  if (!s) return 0;
  if (object) *object = 0;
  const int16_t n = numSelected(*s);
  if (n > 0) {
    const uint16_t code = checkIfSelected(*s, session, 0, x, y, s->current, 0, false, false, object);
    if (code) {
      if (code >= 0x2000) return static_cast<int16_t>(code);
      if (n > 1) return 0;
      switch (code) {
        case 2: return 0x2003;
        case 4: return 0x2008;
        case 8: return 0x2004;
        case 16: return 0x2005;
        case 32: return 0x2001;
        case 64: return 0x2002;
        case 128: return 0x2006;
        case 256: return 0x2007;
        default: return static_cast<int16_t>(code);
      }
    }
  }
  const uint16_t code = checkIfSelected(*s, session, 0, x, y, s->list, 0, false, false, object);
  return code >= 0x2000 ? static_cast<int16_t>(code) : 0;
}

// Returns the number selected, or -1 for an index out of range, -2 for a session that is not valid
// and -3 when an object cannot be locked. A null windowRect takes the objects of the whole current
// page.
VAD32AN_API int16_t an_SelectRegion(int16_t session, uint32_t dc, const int32_t* windowRect) {
  if (session < 0 || session >= kMaxSessions) return -1;
  Session* sp = validSession(session);
  if (!sp) return -2;
  Session& s = *sp;
  // enterSelectMode returns at once when already in select mode, so that mode is left first; with
  // s.current 0 it then starts from an empty selection.
  enterDrawMode(s, session, dc, ANN_TYPE_NONE);
  destroySelectedList(s, session, dc, 0);
  s.current = 0;
  enterSelectMode(s, session, dc);
  int16_t count = 0;
  for (uint32_t h = s.list; h;) {
    AnnObject* o = lockObject(s, h, "an_SelectRegion", "!pObj");
    if (!o) return -3;
    const uint32_t next = o->next;
    if (o->page == s.curPage) {
      const WinRect w = normalised(objectWindowRect(s, *o));
      const WinRect inner{w.left + 10, w.top + 10, w.right - 10, w.bottom - 10};
      bool take = true;
      if (windowRect) {
        const WinRect R = normalised({windowRect[0], windowRect[1], windowRect[2], windowRect[3]});
        take = rectsMeet(inner, R);
        // A circle's or arrow's rectangle can meet the region with an empty corner, so regionTest
        // decides for these.
        if (take && (o->objType == ANN_TYPE_CIRCLE || o->objType == ANN_TYPE_ARROW)) take = regionTest(s, h, R);
      }
      if (take) {
        o->selected = 1;
        if (uint32_t c = makeCopy(s, h, OBJ_COPY | 1)) {
          // Saves and renders only; painting waits for drawCopies below, so no saved background
          // contains another new copy.
          drawObject(session, dc, c, 5, objects().get(c)->winRect, 0);
          addToSelectedList(s, h, c);
          ++count;
        }
      }
    }
    h = next;
  }
  if (count) {
    drawCopies(s, session, dc, 8, false);
    const AnnObject* first = objects().get(s.current);
    s.moveAnchor = first ? first->original : 0;
    return count;
  }
  enterDrawMode(s, session, dc, ANN_TYPE_NONE);
  s.moveAnchor = 0;
  return 0;
}
