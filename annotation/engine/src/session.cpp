// Sessions, the object table and list, tool defaults, dirty table, last errors.
#include <cstdio>
#include <cstring>

#include "model.h"
#include "note.h"
#include "surface.h"

namespace vad32an {

namespace {
// Keeps a fixed array of sessions and one object table that they share, and provides the calls
// that open, update, query and close a session. An exported call checks its index through
// validSession and then works on that slot in place. Objects are linked by handle, and handle 0
// ends a chain: the page-ordered list starts at the session's list field, while selection copies
// start at current and each names its original. A lookup that fails in lockObject leaves a code in
// lastError until an_GetLastError takes it. Init must come first, and shutdown frees both chains
// before it clears the slot.
Session g_sessions[kMaxSessions];
ViewHost* g_view = nullptr;
BitmapHost* g_bitmaps = nullptr;
}  // namespace

void setViewHost(ViewHost* host) { g_view = host; }
void setBitmapHost(BitmapHost* host) { g_bitmaps = host; }
ViewHost* viewHost() { return g_view; }
BitmapHost* bitmapHost() { return g_bitmaps; }

// The table is built on the first call, so it does not depend on the order in which static objects
// are initialised.
HandleTable<AnnObject>& objects() {
  static HandleTable<AnnObject> table;
  return table;
}

Session& sessionAt(int index) { return g_sessions[index]; }

// The range check comes before the array access. A slot counts as valid only while both inUse and
// open are set, so a slot that was shut down yields null until init takes it again.
Session* validSession(int16_t index) {
  if (index < 0 || index >= kMaxSessions) return nullptr;
  Session& s = g_sessions[index];
  return (s.inUse && s.open) ? &s : nullptr;
}

// The environment is read once, on the first call; setting the variable later in the process has
// no effect.
void trace(const char* where, const char* what) {
  // Diagnostics only: the debugger texts go to standard error when asked for.
  static const bool on = std::getenv("VAD32AN_TRACE") != nullptr;
  if (on) std::fprintf(stderr, "\n%s:  %s", where, what);
}

// A null result has already been traced and recorded as ERR_LOCK, so callers only return their own
// failure value. Success leaves lastError alone, which keeps an earlier error readable.
AnnObject* lockObject(Session& s, uint32_t handle, const char* where, const char* what) {
  AnnObject* o = objects().get(handle);
  if (!o) {
    trace(where, what);
    s.lastError = ERR_LOCK;
  }
  return o;
}

bool isRectFamily(uint16_t type) {
  return type == ANN_TYPE_RECT || type == ANN_TYPE_HILITE || type == ANN_TYPE_WHITEOUT;
}

// The three rectangle types share family 0, so callers can branch on shape instead of type; -1
// marks a type outside the table.
int typeFamily(uint16_t type) {
  switch (type) {
    case ANN_TYPE_RECT:
    case ANN_TYPE_HILITE:
    case ANN_TYPE_WHITEOUT: return 0;
    case ANN_TYPE_POSTIT: return 1;
    case ANN_TYPE_CIRCLE: return 2;
    case ANN_TYPE_BITMAP: return 3;
    case ANN_TYPE_ARROW: return 4;
    default: return -1;
  }
}

bool inSelectMode(const Session& s) { return s.toolType == ANN_TOOL_SELECT; }

uint32_t createObject(Session& s) {
  const uint32_t h = objects().allocate();
  if (!h) {
    trace("CreateObject", "!newhObject");
    s.lastError = ERR_ALLOC;
    return 0;
  }
  return h;  // value-initialised: page 0xFFFF, everything else 0
}

// Keeps the chain sorted by page, with equal pages in order of arrival. Pass the session's own
// head field, not a local copy: the function writes through the reference and compares its address
// to recognise the main list.
void addToList(Session& s, uint32_t object, uint32_t& head) {
  AnnObject* o = lockObject(s, object, "AddToList", "!pObj");
  if (!o) return;
  // Objects read from a file arrive in page order: the last object of the
  // list, while it still ends it, takes the next one without a walk.
  const bool mainList = &head == &s.list;
  if (mainList && head) {
    const AnnObject* last = objects().get(s.listTail);
    // The stored tail is only a hint, so each condition is checked again: it must still resolve,
    // end its chain, lie on the same or an earlier page, not be a copy and not be the new object,
    // which would otherwise link to itself.
    if (last && s.listTail != object && last->next == 0 && last->page <= o->page && !(last->selected & OBJ_COPY)) {
      objects().get(s.listTail)->next = object;
      o->next = 0;
      s.listTail = object;
      return;
    }
  }
  uint32_t prev = 0;
  for (uint32_t h = head; h;) {
    AnnObject* p = lockObject(s, h, "AddToList", "!pList");
    // A broken link ends the insertion before anything is changed, so the new object stays
    // unlinked.
    if (!p) return;
    // Stopping only at a strictly greater page puts the object behind its equals: page 2 added to
    // pages 1, 2, 4 lands between 2 and 4.
    if (p->page > o->page) break;
    prev = h;
    h = p->next;
  }
  if (prev) {
    AnnObject* p = objects().get(prev);
    o->next = p->next;
    p->next = object;
  } else {
    o->next = head;
    head = object;
  }
  // Also covers the first object of an empty list, which becomes head and tail at once.
  if (mainList && o->next == 0) s.listTail = object;
}

// Position of an object in the session's list (index), or -1.
static long listPosition(const Session& s, uint32_t object) {
  long i = 0;
  for (uint32_t h = s.list; h; ++i) {
    if (h == object) return i;
    const AnnObject* p = objects().get(h);
    if (!p) return -1;
    h = p->next;
  }
  return -1;
}

// Keeps two chains in step: the copies linked by next from current, and their originals linked by
// nextSelected. Both follow the order of the session's list, whatever order the objects were
// selected in.
void addToSelectedList(Session& s, uint32_t original, uint32_t copy) {
  AnnObject* c = lockObject(s, copy, "AddToSelectedList", "!pCopy");
  AnnObject* orig = lockObject(s, original, "AddToSelectedList", "!pOrig");
  if (!c || !orig) return;
  const long pos = listPosition(s, original);
  // Copy list in the originals' list order; the originals' chain follows it.
  uint32_t prev = 0;
  for (uint32_t h = s.current; h;) {
    AnnObject* p = objects().get(h);
    if (!p || !(p->selected & OBJ_COPY)) break;
    // With originals at positions 0 and 5, a copy whose original is at 3 stops here on the second
    // entry and goes in after the first. Each comparison walks the list again.
    if (listPosition(s, p->original) > pos) break;
    prev = h;
    h = p->next;
  }
  if (prev) {
    AnnObject* p = objects().get(prev);
    c->next = p->next;
    p->next = copy;
    AnnObject* po = objects().get(p->original);
    if (po) {
      orig->nextSelected = po->nextSelected;
      po->nextSelected = original;
    }
  } else {
    AnnObject* first = objects().get(s.current);
    // If current does not hold a copy, there is no selection chain to continue, so the new copy
    // ends both chains instead of linking to an unrelated object.
    c->next = (first && (first->selected & OBJ_COPY)) ? s.current : 0;
    orig->nextSelected = (first && (first->selected & OBJ_COPY)) ? first->original : 0;
    s.current = copy;
  }
}

// Bitmaps and the stamp's file are dealt with first, because they are reached through the object
// that release gives back.
void freeObject(uint32_t object) {
  if (AnnObject* o = objects().get(object)) {
    for (uint32_t b : o->devObjects) deleteBitmap(b);
    if (o->bmp) stampReleased(*o);
  }
  objects().release(object);
}

static void setBase(_ann_base_record_struct& b, uint16_t type, uint32_t colour, uint16_t opaque) {
  b = {};
  b.type = type;
  b.colour = colour;
  b.opaque = opaque;
}

void factoryDefaults(Session& s) {
  for (auto& d : s.defaults) d = {};
  // Rectangle family: a filled highlight, fill bytes B 255 G 194 R 255.
  ToolDefault& r = s.defaults[TOOL_RECT];
  setBase(r.base, ANN_TYPE_HILITE, 0x000000, 0);
  r.rec.width = 1;
  r.rec.filled = 1;
  r.rec.fillColour = 0x00FFC2FF;
  r.rec.dwRop = ANN_SRCAND;
  // Circle: black outline of width 1, hollow, blue fill, opaque.
  ToolDefault& c = s.defaults[TOOL_CIRC];
  setBase(c.base, ANN_TYPE_CIRCLE, 0x000000, 1);
  c.rec.width = 1;
  c.rec.fillColour = 0x000000FF;
  c.rec.dwRop = ANN_SRCAND;
  // Arrow: red, filled head at the end, width 7.
  ToolDefault& a = s.defaults[TOOL_AROW];
  setBase(a.base, ANN_TYPE_ARROW, 0x00FF0000, 0);
  a.rec.headType = 4;
  a.rec.width = 7;
  a.rec.direction = -12;
  a.rec.dwRop = ANN_SRCAND;
  // Notes and stamps keep their type; their fields come with their own types.
  setBase(s.defaults[TOOL_POST].base, ANN_TYPE_POSTIT, 0, 0);
  setBase(s.defaults[TOOL_BMP].base, ANN_TYPE_BITMAP, 0, 0);
  initNoteDefault(s);
}

// Returns kFail without touching the output when the handle does not resolve. Callers that need
// defined reserved words must zero the structure beforehand.
int16_t getBaseProperties(Session& s, uint32_t object, _ann_base_record_struct& out) {
  AnnObject* o = lockObject(s, object, "GetBaseProperties", "!pObj");
  if (!o) return kFail;
  // The first 68 bytes only; the reserved words stay as the caller left them.
  out.hObject = object;
  out.type = o->objType;
  out.page = o->page;
  out.left = o->rect.left;
  out.top = o->rect.top;
  out.right = o->rect.right;
  out.bottom = o->rect.bottom;
  out.colour = o->colour;
  out.opaque = o->opaque;
  out.viewMode = o->viewMode;
  out.field = o->field;
  return 0;
}

// Returns the earlier state of the flag, 0 or 1, or a negative code. With three file pages,
// marking page 1 for the first time builds the table 0, 1, 0 and returns 0; marking it again
// returns 1.
int16_t markPageDirty(Session& s, uint16_t page) {
  if (s.hasDirty && page < s.dirty.size()) {
    const int16_t old = s.dirty[page] ? 1 : 0;
    s.dirty[page] = 1;
    return old;
  }
  // Reached when no table exists yet or the page lies beyond it, so the page count decides: -3
  // without pages, -4 for a page past the end.
  if (s.filePages < 1) return -3;
  if (page >= s.filePages) return -4;
  // Resizing only upwards keeps the marks already set when the page count has grown.
  if (s.dirty.size() < static_cast<size_t>(s.filePages)) s.dirty.resize(s.filePages, 0);
  s.hasDirty = true;
  s.dirty[page] = 1;
  return 0;
}

void endTextEditing(Session& s) {
  finishNoteEditing(s);
}

// Leaves out the window, the bitmap and the reserved word, which the callers compare or store
// themselves.
static void copyGeometry(Session& s, const _ann_env_struct& e) {
  s.curPage = e.curPage;
  s.vScroll = e.vScroll;
  s.hScroll = e.hScroll;
  s.clientWidth = e.clientWidth;
  s.clientHeight = e.clientHeight;
  s.imageWidth = e.imageWidth;
  s.imageHeight = e.imageHeight;
  s.scaledWidth = e.scaledWidth;
  s.scaledHeight = e.scaledHeight;
  s.aspect = e.aspect;
  s.scale = e.scale;
  s.resolution = e.resolution;
  s.rotation = e.rotation;
}

// Copies go first, then the list. Each next handle is read before its object is freed. The handles
// left in the session are stale afterwards, so the caller must reset it.
static void releaseAll(Session& s) {
  for (uint32_t h = s.current; h;) {
    AnnObject* c = objects().get(h);
    // Current need not hold a copy, and anything else is not part of this chain.
    if (!c || !(c->selected & OBJ_COPY)) break;
    const uint32_t next = c->next;
    freeObject(h);
    h = next;
  }
  for (uint32_t h = s.list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    const uint32_t next = o->next;
    freeObject(h);
    h = next;
  }
}

}  // namespace vad32an

using namespace vad32an;

// Takes the first slot that is not open and returns its index as the session number, or -1 for a
// null environment or when all slots are open.
VAD32AN_API int16_t an_AnnotationInit(const _ann_env_struct* env) {
  if (!env) return -1;
  for (int i = 0; i < kMaxSessions; ++i) {
    Session& s = sessionAt(i);
    if (s.open) continue;
    // A reused slot starts clean: no stale anchor, grid or template flag
    // from the document the slot served before.
    const int16_t index = static_cast<int16_t>(i);
    s = Session{};
    s.inUse = 1;
    s.open = 1;
    s.window = env->hWnd;
    s.bitmap = env->hBitmap;
    s.reservedWord = env->reserved;
    copyGeometry(s, *env);
    s.toolType = ANN_TOOL_SELECT;
    factoryDefaults(s);
    return index;
  }
  return -1;
}

VAD32AN_API int16_t an_AnnotationShutdown(int16_t session, uint32_t dc) {
  Session* s = validSession(session);
  if (!s) return kFail;
  // Must run before the slot is reset, since list and current are the starting points for finding
  // the objects.
  releaseAll(*s);
  *s = Session{};
  return 0;
}

VAD32AN_API int16_t an_UpdateAnnotationEnv(int16_t session, uint32_t dc, const _ann_env_struct* env) {
  Session* sp = validSession(session);
  if (!sp || !env) return kFail;
  // Exactly one target is accepted, a window or a bitmap; both or neither is refused before
  // anything changes.
  if ((env->hWnd != 0) == (env->hBitmap != 0)) return kFail;
  Session& s = *sp;
  bool staleWin = false, staleDev = false;
  if (env->hWnd != s.window) {
    s.window = env->hWnd;
    if (s.window && viewHost()) s.postitLogPixelsY = viewHost()->logPixelsY(s.window);
    staleWin = staleDev = true;
  }
  if (env->hBitmap != s.bitmap || env->reserved != s.reservedWord) {
    s.bitmap = env->hBitmap;
    s.reservedWord = env->reserved;
    staleWin = staleDev = true;
  }
  // Zero stands for 204 here. The later tests on the raw value also make every call that passes
  // zero count as a change.
  const int16_t resolution = env->resolution == 0 ? 204 : env->resolution;
  const bool layoutChange = env->curPage != s.curPage || env->clientWidth != s.clientWidth ||
                            env->clientHeight != s.clientHeight || env->imageWidth != s.imageWidth ||
                            env->imageHeight != s.imageHeight || env->scaledWidth != s.scaledWidth ||
                            env->scaledHeight != s.scaledHeight || env->aspect != s.aspect ||
                            env->scale != s.scale || env->resolution == 0 ||
                            resolution != s.resolution || env->rotation != s.rotation;
  // Editing ends while the session still holds the old geometry, because copyGeometry comes only
  // after the comparisons. Scrolling alone does not end it.
  if (layoutChange) endTextEditing(s);
  // Objects are drawn only on the page: a page of another size draws them anew.
  if (env->aspect != s.aspect || env->scale != s.scale || env->rotation != s.rotation ||
      env->imageWidth != s.imageWidth || env->imageHeight != s.imageHeight)
    staleWin = true;
  if (env->resolution == 0 || resolution != s.resolution) staleWin = staleDev = true;
  copyGeometry(s, *env);
  // copyGeometry has just stored the raw value, which may be zero, so the substituted one is
  // written over it.
  s.resolution = resolution;
  if (staleWin || staleDev) {
    // A new target or resolution drops the object's cache as well as its window rectangle; a new
    // scale, aspect, rotation or image size drops only the rectangle.
    auto clear = [&](AnnObject& o) {
      o.winRectValid = 0;
      if (staleDev) o.cacheValid = 0;
    };
    for (uint32_t h = s.list; h;) {
      AnnObject* o = objects().get(h);
      if (!o) break;
      clear(*o);
      h = o->next;
    }
    // Copies carry their own flags, so in select mode they need the same clearing as the list.
    if (inSelectMode(s)) {
      for (uint32_t h = s.current; h;) {
        AnnObject* c = objects().get(h);
        if (!c || !(c->selected & OBJ_COPY)) break;
        clear(*c);
        h = c->next;
      }
    }
  }
  return 0;
}

// Reading clears the code, so a second call returns 0. An invalid session gives -1.
VAD32AN_API int32_t an_GetLastError(int16_t session) {
  Session* s = validSession(session);
  if (!s) return -1;
  const int32_t e = static_cast<int32_t>(s->lastError);
  s->lastError = 0;
  return e;
}

VAD32AN_API int16_t an_MarkPageDirty(int16_t session, uint16_t page) {
  if (session < 0 || session >= kMaxSessions) return -1;
  Session* s = validSession(session);
  if (!s) return -2;
  return markPageDirty(*s, page);
}

// Separates an index out of range, -1, from a slot that is not open, -2. On 1 the session pointer
// is set, so callers test for a negative result before using it.
static int16_t dirtyCheck(int16_t session, Session*& s) {
  if (session < 0 || session >= kMaxSessions) return -1;
  s = validSession(session);
  if (!s) return -2;
  return 1;
}

VAD32AN_API int16_t an_IsViewDirty(int16_t session) {
  Session* s;
  if (int16_t r = dirtyCheck(session, s); r < 0) return r;
  if (!s->hasDirty) return 0;
  for (uint16_t f : s->dirty)
    if (f) return 1;
  return 0;
}

VAD32AN_API int16_t an_IsPageDirty(int16_t session, uint16_t page) {
  Session* s;
  if (int16_t r = dirtyCheck(session, s); r < 0) return r;
  // A missing table or a page beyond it means the page was never marked, which is reported as
  // clean rather than as an error.
  if (!s->hasDirty || page >= s->dirty.size()) return 0;
  return s->dirty[page] ? 1 : 0;
}

VAD32AN_API int16_t an_ClearViewDirtyFlag(int16_t session) {
  Session* s;
  if (int16_t r = dirtyCheck(session, s); r < 0) return r;
  s->dirty.clear();
  s->hasDirty = false;
  return 0;
}

VAD32AN_API int16_t an_ClearPageDirtyFlag(int16_t session, uint16_t page) {
  Session* s;
  if (int16_t r = dirtyCheck(session, s); r < 0) return r;
  if (!s->hasDirty) return 0;
  if (page < s->dirty.size()) s->dirty[page] = 0;
  // Once the last mark is gone the table is dropped, which returns the session to the state before
  // the first mark.
  bool any = false;
  for (uint16_t f : s->dirty) any = any || f;
  if (!any) {
    s->dirty.clear();
    s->hasDirty = false;
  }
  return 0;
}
