// Drawing dispatch, partial redraw, adding, changing, deleting, z-order and
// alignment of objects.
#include <algorithm>
#include <new>
#include <vector>

#include "intersect.h"
#include "model.h"
#include "note.h"
#include "rectdraw.h"
#include "surface.h"

namespace vad32an {

namespace {
// One observer serves all sessions. It is called from dispatchDraw, just before a type's routine
// runs.
DrawObserver g_observer;

// The result keeps list order, which is also the stacking order: relink treats the last entry as
// the front and the first as the back. A handle that no longer resolves ends the walk.
std::vector<uint32_t> pageObjects(const Session& s, uint16_t page) {
  std::vector<uint32_t> out;
  for (uint32_t h = s.list; h;) {
    const AnnObject* o = objects().get(h);
    if (!o) break;
    if (o->page == page) out.push_back(h);
    h = o->next;
  }
  return out;
}

// Relies on s.current heading a chain of copies linked through next. When it heads something else,
// the first entry lacks OBJ_COPY and the result is empty.
std::vector<uint32_t> selectedOriginals(const Session& s) {
  std::vector<uint32_t> out;
  for (uint32_t h = s.current; h;) {
    const AnnObject* c = objects().get(h);
    if (!c || !(c->selected & OBJ_COPY)) break;
    out.push_back(c->original);
    h = c->next;
  }
  return out;
}

}  // namespace

// Searches the chain of copies at s.current and returns 0 when the original has none, so callers
// can pass the result straight to objects().get and test the pointer.
uint32_t copyOf(const Session& s, uint32_t original) {
  for (uint32_t h = s.current; h;) {
    const AnnObject* c = objects().get(h);
    if (!c || !(c->selected & OBJ_COPY)) break;
    if (c->original == original) return h;
    h = c->next;
  }
  return 0;
}

void setDrawObserver(DrawObserver observer) { g_observer = std::move(observer); }

namespace {
// Narrows the request before handing it to the type's routine: the area is cut to the visible
// part, and mask bits that don't apply are dropped. The mask bits are 1 save, 2 restore, 4 render
// and 8 paint.
int16_t dispatchDraw(int16_t idx, uint32_t dc, uint32_t object, uint16_t mask, WinRect area, uint32_t extra) {
  Session& s = sessionAt(idx);
  AnnObject* o = lockObject(s, object, "an_DrawObject", "!pObj");
  if (!o) return kFail;
  const WinRect vis = visibleArea(s);
  // An area wholly outside the visible part is passed on unchanged, so an object out of view can
  // still be rendered.
  if (rectsMeet(area, vis)) area = intersection(area, vis);
  // 0xF4 clears save, restore and paint but keeps render: for an object on another page a mask of
  // 13 becomes 4, and 9 becomes 0, which returns just below.
  if (o->page != s.curPage) mask &= 0xF4;
  const int fam = typeFamily(o->objType);
  if (mask == 0 || fam < 0) return 0;
  // The type routines' shared first steps: a hidden object never renders or
  // paints; painting with a stale cache renders first.
  if (o->viewMode == 1) mask &= ~(4 | 8);
  else if ((mask & 8) && (!o->cacheValid || !o->winRectValid)) mask |= 4;
  // The observer gets the adjusted mask and area: a request of 9 for a visible object with a stale
  // cache is reported as 13.
  if (g_observer) g_observer({idx, dc, object, mask, area, extra});
  // Handled before the surface test, so this type gets the call even when dc has no surface. Its
  // return value reaches layoutForPaint, which reads it as the height needed.
  if (fam == 1) return an_DrawPostIt(idx, dc, object, mask, area, extra);
  if (surfaceOf(dc)) {
    if (fam == 0) return drawRectangleObject(s, *o, dc, mask, area, extra);
    if (fam == 2) return drawCircleObject(s, *o, dc, mask, area, extra);
    if (fam == 4) return drawArrowObject(s, *o, dc, mask, area, extra);
    if (fam == 3) return drawBitmapObject(s, *o, dc, mask, area);
  }
  // Reached without a surface: there is nothing to draw on, yet a render request still brings the
  // window rectangle up to date. While the object is being created or moved its rectangle is left
  // alone.
  if ((mask & 4) && !(o->selected & (OBJ_CREATING | OBJ_MOVING))) {
    o->winRect = imageToWindowRect(s, o->rect);
    o->cacheValid = o->winRectValid = 1;
  }
  return 0;
}
}  // namespace

int16_t drawObject(int16_t idx, uint32_t dc, uint32_t object, uint16_t mask, WinRect area, uint32_t extra) {
  if (!dc) return 0;
  try {
    return dispatchDraw(idx, dc, object, mask, area, extra);
  } catch (const std::bad_alloc&) {
    // An image of the object could not be made: this draw fails, nothing else.
    trace("an_DrawObject", "image not created");
    sessionAt(idx).lastError = ERR_ALLOC;
    return kFail;
  }
}

// Changes to objects are bracketed by two calls: mode 2 restores the backgrounds in the area while
// the objects are still as they were drawn, then mode 9 saves fresh backgrounds and paints.
void paintArea(Session& s, int16_t idx, uint32_t dc, const WinRect& area, uint16_t mode, uint32_t extra) {
  const IntersectionList list = buildIntersectionWithRect(s, s.list, s.curPage, area, true, false);
  drawIntersections(s, idx, dc, list, mode, true, mode == 2, extra);
}
// For the rectangle family and arrows, opaque follows from the colour being white or black
// (arrows: white only), and the caller's flag counts just for the other types. Clearing both valid
// flags makes the next paint render first.
static void applyRecords(AnnObject& o, const _ann_base_record_struct& base, const TypeRecord& rec) {
  o.colour = base.colour;
  o.viewMode = base.viewMode;
  o.field = base.field;
  o.rec = rec;
  if (isRectFamily(o.objType))
    o.opaque = (isWhite(rec.fillColour) || isBlack(rec.fillColour)) ? 1 : 0;
  else if (o.objType == ANN_TYPE_ARROW)
    o.opaque = isWhite(base.colour) ? 1 : 0;
  else
    o.opaque = base.opaque;
  o.cacheValid = o.winRectValid = 0;
}

uint32_t addAnnotation(Session& s, int16_t idx, uint32_t dc, const _ann_base_record_struct& base,
                       const TypeRecord& rec, const ObjectFiller& fill) {
  // A numbered field asks for the sizing pass that layoutForPaint makes at the next repaint.
  if (base.field.number != 0) s.templateField = 1;
  const uint32_t h = createObject(s);
  if (!h) return 0;
  AnnObject* o = objects().get(h);
  o->objType = base.type;
  o->page = base.page;
  o->rect = normalised({base.left, base.top, base.right, base.bottom});
  applyRecords(*o, base, rec);
  // Overrides what applyRecords derived from the fill colour: a new rectangle of this type takes
  // the caller's flag, whereas updateAnnotation derives it from the colour again.
  if (base.type == ANN_TYPE_RECT) o->opaque = base.opaque;
  if (base.type == ANN_TYPE_ARROW) setArrowViewDirection(s, o->rec);
  if (fill) fill(*o);
  addToList(s, h, s.list);
  // The selection is released before the new object is painted, so that no
  // handle's saved background is restored over it afterwards.
  destroySelectedList(s, idx, dc, 0);
  s.current = 0;
  o = objects().get(h);
  o->winRect = imageToWindowRect(s, o->rect);
  o->winRectValid = 1;
  // Rendered even when the object is on another page or out of view; only the save and paint below
  // depend on visibility. The extra value 1 is not a region handle.
  drawObject(idx, dc, h, 4, o->winRect, 1);
  const WinRect vis = visibleArea(s);
  if (o->page == s.curPage && rectsMeet(o->winRect, vis)) {
    const WinRect part = intersection(o->winRect, vis);
    drawObject(idx, dc, h, 9, part, 0);
  }
  markPageDirty(s, base.page);
  return h;
}

int16_t updateAnnotation(Session& s, int16_t idx, uint32_t dc, uint32_t object,
                         const _ann_base_record_struct& base, const TypeRecord& rec, const ObjectFiller& fill) {
  AnnObject* o = lockObject(s, object, "an_UpdateAnnotation", "!pObj");
  if (!o) return kFail;
  // Tested before anything is drawn or changed, so a mismatch leaves the object and the screen as
  // they were.
  if (base.hObject != object || base.type != o->objType) {
    s.lastError = ERR_MISMATCH;
    return kFail;
  }
  // Taken before the records change and used for both passes; applyRecords doesn't touch rect.
  const WinRect area = objectWindowRect(s, *o);
  paintArea(s, idx, dc, area, 2, 0);
  applyRecords(*o, base, rec);
  if (o->objType == ANN_TYPE_RECT) o->opaque = (isWhite(rec.fillColour) || isBlack(rec.fillColour)) ? 1 : 0;
  if (fill) fill(*o);
  paintArea(s, idx, dc, area, 9, 0);
  markPageDirty(s, o->page);
  if (s.process == ANN_PROCESS_CREATED || s.process == ANN_PROCESS_PROPERTIES) s.process = ANN_PROCESS_IDLE;
  return 0;
}

// Must run before the objects to paint are looked up, since it can enlarge rectangles.
void layoutForPaint(Session& s, int16_t idx, uint32_t dc, uint32_t clipRegion) {
  if (s.process == ANN_PROCESS_TEXT_EDITING) {
    AnnObject* o = objects().get(s.current);
    if (o && o->objType == ANN_TYPE_POSTIT) {
      o->cacheValid = o->winRectValid = 0;
      drawObject(idx, dc, s.current, 4, objectWindowRect(s, *o), clipRegion);
    }
  }
  if (!s.templateField) return;
  // Cleared before the loop, so the pass over the whole list runs once per request and not on each
  // repaint.
  s.templateField = 0;
  for (uint32_t h = s.list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    const uint32_t next = o->next;
    if (o->objType == ANN_TYPE_POSTIT || o->objType == ANN_TYPE_BITMAP) {
      // Mask 4 survives the page test in dispatchDraw, so objects on other pages are measured too.
      const int16_t needed = drawObject(idx, dc, h, 4, objectWindowRect(s, *o), 0);
      int rotation = s.rotation;
      objectRotation(s, h, rotation);
      o = objects().get(h);
      if (o && needed > 0 && growNote(s, *o, needed, rotation)) {
        // The copy carries its own rectangle, so it has to follow the grown original or its
        // handles would stay at the old size.
        if (AnnObject* c = objects().get(copyOf(s, h)); c && inSelectMode(s)) {
          c->rect = o->rect;
          c->winRect = o->winRect;
          c->cacheValid = c->winRectValid = 0;
        }
      }
    }
    h = next;
  }
}

}  // namespace vad32an

using namespace vad32an;

VAD32AN_API int16_t an_AnnotationInvalidate(int16_t session, uint32_t dc, const int32_t* clientRect,
                                            uint32_t clipRegion) {
  Session* s = validSession(session);
  if (!s || !clientRect) return kFail;
  // With no scale there is no window position to compute, so the call succeeds without drawing.
  if (s->scale == 0 || s->aspect == 0) return 0;
  layoutForPaint(*s, session, dc, clipRegion);
  WinRect r{clientRect[0], clientRect[1], clientRect[2], clientRect[3]};
  // Client rectangles exclude their right and bottom edges, while the areas here include them. A
  // client rectangle 0, 0, 100, 50 with scroll offsets 20 and 10 becomes 20, 10, 119, 59.
  if (r.right > r.left) --r.right;
  if (r.bottom > r.top) --r.bottom;
  r = {r.left + s->hScroll, r.top + s->vScroll, r.right + s->hScroll, r.bottom + s->vScroll};
  const IntersectionList list = buildIntersectionWithRect(*s, s->list, s->curPage, r, true, true);
  drawIntersections(*s, session, dc, list, 9, true, false, clipRegion);
  return 0;
}

// Handles at most one deferred stamp per call. A result of 1 means one was laid out and 0 that
// none was found, so the caller can spread the work by calling again.
VAD32AN_API int16_t an_AnnotationBackground(int16_t session) {
  Session* s = validSession(session);
  if (!s) return kFail;
  if (!s->backgroundPending) return 0;
  s->backgroundRunning = 1;
  for (uint32_t h = s->list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    if (o->objType == ANN_TYPE_BITMAP && stampIsDeferred(*s, h)) {
      // Lay the stamp out on a DC of the view window, then have the view
      // repaint its visible part without erasing.
      o->cacheValid = o->winRectValid = 0;
      ViewHost* view = viewHost();
      const uint32_t wdc = view ? view->windowDC(s->window) : 0;
      const WinRect w = objectWindowRect(*s, *o);
      drawObject(session, wdc, h, 4, w, 0);
      if (view && wdc) view->releaseDC(s->window, wdc);
      const WinRect vis = visibleArea(*s);
      if (view && rectsMeet(w, vis)) {
        const WinRect part = intersection(w, vis);
        // The + 1 turns the inclusive edges back into the exclusive ones of a client rectangle.
        view->invalidate(s->window, {part.left - s->hScroll, part.top - s->vScroll, part.right - s->hScroll + 1,
                                     part.bottom - s->vScroll + 1});
      }
      s->backgroundRunning = 0;
      return 1;
    }
    h = o->next;
  }
  s->backgroundRunning = 0;
  return 0;
}

// The order matters: erase with all links intact, take the object out of the selection, then out
// of the list, free it, and repaint what remains in its area.
VAD32AN_API int16_t an_DeleteAnnotation(int16_t session, uint32_t dc, uint32_t object) {
  Session* sp = validSession(session);
  if (!sp) return kFail;
  Session& s = *sp;
  AnnObject* o = lockObject(s, object, "an_DeleteAnnotation", "!pThis");
  // Copies are refused: they belong to the selection and go together with their original.
  if (!o || (o->selected & OBJ_COPY)) return kFail;
  const WinRect area = objectWindowRect(s, *o);
  const bool visible = o->page == s.curPage && rectsMeet(area, visibleArea(s));
  // The copy's handles lie on top: they go first.
  if (o->selected && inSelectMode(s))
    if (AnnObject* cp = objects().get(copyOf(s, object)))
      drawObject(session, dc, copyOf(s, object), 2, objectWindowRect(s, *cp), 0);
  if (visible) paintArea(s, session, dc, area, 2, 0);
  if (o->selected) {
    if (inSelectMode(s)) {
      const uint32_t c = copyOf(s, object);
      if (c) {
        uint32_t prev = 0;
        // Finds the copy's predecessor; prev stays 0 when the copy heads the chain, and then
        // s.current itself has to move on.
        for (uint32_t h = s.current; h && h != c; h = objects().get(h)->next) prev = h;
        AnnObject* cp = objects().get(c);
        if (prev) {
          AnnObject* pc = objects().get(prev);
          pc->next = cp->next;
          // The originals are chained through nextSelected in parallel with the copies, so the
          // predecessor's original must skip the deleted object as well.
          if (AnnObject* po = objects().get(pc->original)) po->nextSelected = o->nextSelected;
        } else {
          s.current = cp->next;
        }
        freeObject(c);
      }
    } else {
      // Outside select mode there are no copies: s.current heads the originals themselves, linked
      // through nextSelected.
      uint32_t prev = 0;
      for (uint32_t h = s.current; h && h != object;) {
        prev = h;
        AnnObject* p = objects().get(h);
        h = p ? p->nextSelected : 0;
      }
      if (prev) {
        if (AnnObject* p = objects().get(prev)) p->nextSelected = o->nextSelected;
      } else if (s.current == object) {
        s.current = o->nextSelected;
      }
    }
  } else if (s.current == object) {
    s.current = 0;
  }
  // Unlink from the object list.
  uint32_t prev = 0;
  for (uint32_t h = s.list; h && h != object; h = objects().get(h)->next) prev = h;
  if (prev)
    objects().get(prev)->next = o->next;
  else if (s.list == object)
    s.list = o->next;
  if (s.cursor == object) s.cursor = 0;
  // An anchor that is gone must not steer a later alignment or drag.
  if (s.moveAnchor == object) s.moveAnchor = 0;
  // Kept in a local because the object is gone after the next line, while the page must still be
  // marked.
  const uint16_t page = o->page;
  freeObject(object);
  if (visible) paintArea(s, session, dc, area, 9, 0);
  markPageDirty(s, page);
  return 0;
}

VAD32AN_API int16_t an_DeleteSelectedAnnotations(int16_t session, uint32_t dc) {
  Session* sp = validSession(session);
  if (!sp) return kFail;
  Session& s = *sp;
  if (!inSelectMode(s) || numSelected(s) == 0) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  // Collected first, because the copies that lead to the originals are gone once the selection is
  // destroyed.
  const std::vector<uint32_t> originals = selectedOriginals(s);
  // Handles off the page first, then the originals in list order.
  destroySelectedList(s, session, dc, 0);
  s.current = 0;
  // Handles are gathered before any deletion, as deleting inside the walk would free the object
  // whose next link is needed.
  std::vector<uint32_t> doomed;
  for (uint32_t h = s.list; h; h = objects().get(h)->next)
    if (std::find(originals.begin(), originals.end(), h) != originals.end()) doomed.push_back(h);
  for (uint32_t h : doomed) an_DeleteAnnotation(session, dc, h);
  return 0;
}

// Moves an object within its own page's order and leaves the other objects' relative order alone.
// With A and C on page 1 and B on page 2, bringing A to the front turns A, B, C into B, C, A.
static int16_t relink(Session& s, int16_t idx, uint32_t dc, uint32_t object, bool front) {
  AnnObject* o = lockObject(s, object, front ? "an_BringToFront" : "an_SendToBack", "!pThis");
  if (!o || (o->selected & OBJ_COPY)) return kFail;
  std::vector<uint32_t> page = pageObjects(s, o->page);
  // Also catches an object alone on its page, so page still has an entry after the erase below and
  // its front() and back() are valid.
  if ((front && page.back() == object) || (!front && page.front() == object)) return 0;
  const WinRect area = objectWindowRect(s, *o);
  const bool visible = o->page == s.curPage && rectsMeet(area, visibleArea(s));
  // Restored while the old order still holds, since the saved backgrounds were taken in that
  // order.
  if (visible) paintArea(s, idx, dc, area, 2, 0);
  // Unlink, then link after the last or before the first object of its page.
  uint32_t prev = 0;
  for (uint32_t h = s.list; h != object; h = objects().get(h)->next) prev = h;
  if (prev)
    objects().get(prev)->next = o->next;
  else
    s.list = o->next;
  page.erase(std::find(page.begin(), page.end(), object));
  if (front) {
    AnnObject* last = objects().get(page.back());
    o->next = last->next;
    last->next = object;
  } else {
    prev = 0;
    // prev is searched anew, because the first object of the page may now have a different
    // predecessor, or none, in which case the object becomes the list head.
    for (uint32_t h = s.list; h != page.front(); h = objects().get(h)->next) prev = h;
    o->next = page.front();
    if (prev)
      objects().get(prev)->next = object;
    else
      s.list = object;
  }
  if (visible) paintArea(s, idx, dc, area, 9, 0);
  markPageDirty(s, o->page);
  return 0;
}

VAD32AN_API int16_t an_BringToFront(int16_t session, uint32_t dc, uint32_t object) {
  Session* s = validSession(session);
  return s ? relink(*s, session, dc, object, true) : kFail;
}

VAD32AN_API int16_t an_SendToBack(int16_t session, uint32_t dc, uint32_t object) {
  Session* s = validSession(session);
  return s ? relink(*s, session, dc, object, false) : kFail;
}

// Objects move one at a time in selection order, so the one handled last ends up frontmost, or
// rearmost when sending back. The first failure stops the loop with -4, and moves already made
// stay.
static int16_t selectedRelink(int16_t session, uint32_t dc, bool front) {
  Session* s = validSession(session);
  if (!s) return kFail;
  const std::vector<uint32_t> originals = selectedOriginals(*s);
  if (originals.empty()) return -1;
  if (!objects().get(originals.front())) return -3;
  size_t done = 0;
  for (uint32_t h : originals) {
    if (relink(*s, session, dc, h, front) != 0) break;
    ++done;
  }
  return done == originals.size() ? 0 : -4;
}

VAD32AN_API int16_t an_BringSelectedToFront(int16_t session, uint32_t dc) {
  return selectedRelink(session, dc, true);
}

VAD32AN_API int16_t an_SendSelectedToBack(int16_t session, uint32_t dc) {
  return selectedRelink(session, dc, false);
}

// Turns an alignment chosen on the rotated view into one on image coordinates. At 90 degrees code
// 1 (left) becomes 4 (bottom), because the image's bottom edge is then on the left. Index 0 only
// fills the tables, since codes outside 1 to 6 return early.
static int16_t mapAlignment(int16_t code, int rotation) {
  static const int16_t map90[7] = {0, 4, 3, 1, 2, 6, 5};
  static const int16_t map180[7] = {0, 2, 1, 4, 3, 5, 6};
  static const int16_t map270[7] = {0, 3, 4, 2, 1, 6, 5};
  if (code < 1 || code > 6) return code;
  if (rotation == 90) return map90[code];
  if (rotation == 180) return map180[code];
  if (rotation == 270) return map270[code];
  return code;
}

// Aligns in image coordinates to the anchor, which stays put. Fewer than two selected objects
// count as success with nothing to do; -1, -2 and -3 tell a session number out of range, an
// invalid session and a missing anchor apart.
VAD32AN_API int16_t an_AlignSelected(int16_t session, int16_t code, uint32_t dc) {
  if (session < 0 || session >= kMaxSessions) return -1;
  Session* sp = validSession(session);
  if (!sp) return -2;
  Session& s = *sp;
  if (!inSelectMode(s) || numSelected(s) < 2) return 0;
  AnnObject* anchor = objects().get(s.moveAnchor);
  if (!anchor) return -3;
  const int16_t c = mapAlignment(code, s.rotation);
  const WinRect a = anchor->rect;
  const std::vector<uint32_t> originals = selectedOriginals(s);
  for (uint32_t h : originals) {
    AnnObject* o = objects().get(h);
    if (!o) return kFail;
    // All objects are taken off the screen before the first one moves, while each one's window
    // rectangle still says where it was drawn.
    paintArea(s, session, dc, objectWindowRect(s, *o), 2, 0);
  }
  for (uint32_t h : originals) {
    if (h == s.moveAnchor) continue;
    AnnObject* o = objects().get(h);
    WinRect r = o->rect;
    int32_t dx = 0, dy = 0;
    switch (c) {
      case 1: dx = a.left - r.left; break;
      case 2: dx = a.right - r.right; break;
      case 3: dy = a.top - r.top; break;
      case 4: dy = a.bottom - r.bottom; break;
      // Both centres are halved separately with truncation: an anchor from 10 to 21 has centre 15,
      // an object from 40 to 50 has 45, so dy is -30.
      case 5: dy = (a.top + a.bottom) / 2 - (r.top + r.bottom) / 2; break;
      case 6: dx = (a.left + a.right) / 2 - (r.left + r.right) / 2; break;
      default: break;
    }
    // Never past the page: the shift stops where the object touches the edge.
    if (r.right + dx > s.imageWidth) dx = s.imageWidth - r.right;
    // Tested after the right edge, so for an object wider than the page the left edge wins and it
    // starts at 0. In a page 1000 wide, an object from 300 to 500 with dx = 600 is held to 500 and
    // ends at 800 to 1000.
    if (r.left + dx < 0) dx = -r.left;
    if (r.bottom + dy > s.imageHeight) dy = s.imageHeight - r.bottom;
    if (r.top + dy < 0) dy = -r.top;
    o->rect = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    o->winRect = imageToWindowRect(s, o->rect);
    o->winRectValid = 1;
    // Handles are drawn from the copy's own rectangles, so these have to move along.
    if (AnnObject* cp = objects().get(copyOf(s, h))) {
      cp->rect = o->rect;
      cp->winRect = o->winRect;
    }
  }
  for (uint32_t h : originals)
    if (AnnObject* o = objects().get(h)) paintArea(s, session, dc, o->winRect, 9, 0);
  markPageDirty(s, anchor->page);
  return 0;
}
