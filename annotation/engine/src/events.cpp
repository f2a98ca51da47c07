// The event handler: mouse, key and focus messages of the view window run
// the session's interaction state machine (select, drag, draw, edit text),
// the thumbnail pick, and the protocol for an object that awaits its
// properties after it was drawn.
#include <algorithm>
#include <cstring>

#include "model.h"
#include "noteedit.h"
#include "stamp.h"

namespace vad32an {

namespace {

// Bits of the key message's lParam: 24 marks an extended key, 30 says that the key was already
// down, as in auto-repeat.
constexpr uint32_t kKeyExtended = 1u << 24;
constexpr uint32_t kKeyRepeat = 1u << 30;
constexpr uint16_t kStampBody = 0x200C;

// The cast to 16 signed bits matters: a captured mouse left of or above the window gives negative
// coordinates, so 0xFFFF must become -1.
int32_t pointX(uint32_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
int32_t pointY(uint32_t lParam) { return static_cast<int16_t>(lParam >> 16); }

// A press counts as a drag before the mouse has moved, so that a plain click also ends through
// drop.
bool dragging(const Session& s) {
  return inSelectMode(s) && (s.process == ANN_PROCESS_MOVING || s.process == ANN_PROCESS_PRESSED);
}

// For an event that does not fit the current process: the error is recorded, but the caller gets 0
// for not handled rather than kFail.
int16_t refuse(Session& s) {
  s.lastError = ERR_STATE;
  return 0;
}

void storeLast(Session& s, int32_t x, int32_t y) {
  s.lastX = static_cast<int16_t>(x);
  s.lastY = static_cast<int16_t>(y);
}

// The drop step of a drag; the process ends idle whatever it gives.
int16_t drop(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  const int16_t r = finishMoveSelected(s, idx, dc, x, y);
  s.process = ANN_PROCESS_IDLE;
  return r == 0 ? 1 : kFail;
}

// A press is taken only when idle or while a text is edited. With a tool active it begins an
// object; in select mode it selects and gets ready to drag, and answers 1 whether or not something
// was hit.
int16_t buttonDown(Session& s, int16_t idx, uint32_t dc, uint32_t wParam, int32_t x, int32_t y) {
  if (s.process != ANN_PROCESS_IDLE && s.process != ANN_PROCESS_TEXT_EDITING) return refuse(s);
  if (!inSelectMode(s)) return startCreatingObject(s, idx, dc, x, y) == 0 ? 1 : kFail;
  s.process = ANN_PROCESS_PRESSED;
  isSelected(s, idx, dc, x, y, (wParam & ANN_MK_CONTROL) ? 2 : 1);
  return 1;
}

// Closes a drag or a creation. The finishing step's 0 becomes 1 for handled, 2 means the object
// now awaits its properties, and other values are passed on with the process back at idle.
int16_t buttonUp(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  if (dragging(s)) return drop(s, idx, dc, x, y);
  const uint16_t before = s.process;
  if (before != ANN_PROCESS_CREATING && before != ANN_PROCESS_NOTE_PRESSED) return refuse(s);
  const int16_t r = finishCreatingObject(s, idx, dc, x, y);
  int16_t result = r;
  if (r == 0) {
    // The type's step may have moved on already (a new note starts editing).
    if (s.process == ANN_PROCESS_CREATING) s.process = ANN_PROCESS_IDLE;
    else if (s.process == ANN_PROCESS_NOTE_PRESSED) s.process = ANN_PROCESS_TEXT_EDITING;
    result = 1;
  } else if (r == 2) {
    // Left presses are refused from here until an_GetCreatedBase and then
    // an_SetCreatedAnnProperties have brought the process back to idle.
    s.process = ANN_PROCESS_CREATED;
  } else {
    s.process = ANN_PROCESS_IDLE;
  }
  // A press into a note ends in text editing whatever the finishing step returned, overriding the
  // states set above.
  if (before == ANN_PROCESS_NOTE_PRESSED) s.process = ANN_PROCESS_TEXT_EDITING;
  return result;
}

int16_t keyDown(Session& s, int16_t idx, uint32_t dc, uint32_t wParam, uint32_t lParam) {
  const uint32_t key = wParam & 0xFFFF;
  // The separate arrow and editing keys carry the extended bit; the same keys on the numeric pad
  // do not, and are ignored here.
  if (!(lParam & kKeyExtended)) return 0;
  if (s.process == ANN_PROCESS_TEXT_EDITING) {
    if (key == uint32_t(VK_END) || key == uint32_t(VK_HOME) || key == uint32_t(VK_INSERT) ||
        key == uint32_t(VK_DELETE)) {
      // Home, End, Insert and Delete act once for each press; the arrow keys accepted below may
      // repeat.
      if (lParam & kKeyRepeat) return 0;
    } else if (key < uint32_t(VK_LEFT) || key > uint32_t(VK_DOWN)) {
      return 0;
    }
    // The low bit tells the editor that this is a key and not a character, for which the
    // ANN_WM_CHAR case passes 0.
    anTextEditor(idx, dc, key, (wParam & ANN_KEY_SHIFT) ? uint16_t(1 | kEditorShift) : uint16_t(1));
    return 1;
  }
  if (s.process == ANN_PROCESS_IDLE && inSelectMode(s) && key == uint32_t(VK_DELETE) && numSelected(s) > 0) {
    an_DeleteSelectedAnnotations(idx, dc);
    return 1;
  }
  return 0;
}

// A double-click on a stamp in a thumbnail view picks its page.
int16_t thumbnailPick(Session& s, int16_t idx, uint32_t dc, uint32_t window, int32_t x, int32_t y) {
  uint32_t object = 0;
  if (static_cast<uint16_t>(an_IsCursorOverAnything(idx, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                    &object)) != kStampBody)
    return 0;
  // The hit may be a selection copy, which stands for its original; the stamp data is read from
  // the original.
  const AnnObject* o = objects().get(object);
  if (o && (o->selected & OBJ_COPY)) object = o->original;
  o = objects().get(object);
  if (!o || !o->bmp) return 0;
  // A negative page counts as 0, since the posted number is unsigned.
  const uint16_t page = static_cast<uint16_t>(std::max<int16_t>(o->bmp->page, 0));
  if (!o->bmp->reference.empty() && o->bmp->reference[0] == '&' && page > 0) return 0;
  // The stamp is selected and dropped at the same point, which ends the process idle before the
  // host hears of the pick. The message is posted even when the drop fails.
  if (isSelected(s, idx, dc, x, y, 1) != 1) return 0;
  const int16_t r = drop(s, idx, dc, x, y);
  if (ViewHost* host = viewHost()) host->postMessage(window, QQM_THUMBPICK, page, 0);
  return r;
}

}  // namespace

// Allocates a block first and lets the tool's type step decide whether it is used. The block is
// kept only if that step returns 0 and the process is then ANN_PROCESS_CREATING.
int16_t startCreatingObject(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  const bool editing = s.process == ANN_PROCESS_TEXT_EDITING;
  // During text editing the selection and the current object are left alone, because the click may
  // belong to the note being edited.
  if (!editing) {
    destroySelectedList(s, idx, dc, 0);
    s.current = 0;
  }
  const uint32_t object = createObject(s);
  if (!object) return kFail;
  if (!editing) s.current = object;
  snapPoint(s, &x, &y);
  int16_t r = 0;
  // Without a tool r stays 0, so the block is freed below and the call still reports success. The
  // same holds for a click into a note that returns 0.
  if (s.toolType != ANN_TYPE_NONE) r = startCreatingByType(idx, s.toolType, dc, x, y, object);
  if (r == 0 && s.process == ANN_PROCESS_CREATING) {
    // Needed when a text was being edited: until now s.current still named that note.
    s.current = object;
    addToList(s, object, s.list);
  } else {
    // Nothing was begun with the block (no tool, a click into a note, a
    // failed start): it is not kept, and nothing keeps naming it.
    if (s.current == object) s.current = 0;
    if (s.process == ANN_PROCESS_CREATING) s.process = ANN_PROCESS_IDLE;
    freeObject(object);
  }
  storeLast(s, x, y);
  markPageDirty(s, s.curPage);
  return r == 0 ? 0 : kFail;
}

// The object must still carry its creating or editing mark. During plain text editing only the
// snapped point is remembered and no type step runs.
int16_t continueCreatingObject(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  if (!s.current) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  snapPoint(s, &x, &y);
  if (s.process == ANN_PROCESS_TEXT_EDITING) {
    storeLast(s, x, y);
    return 0;
  }
  AnnObject* o = lockObject(s, s.current, "an_ContinueCreatingObject", "!pObj");
  if (!o) return kFail;
  if (!(o->selected & (OBJ_CREATING | OBJ_EDITING))) {
    s.lastError = ERR_NOT_EDITING;
    return kFail;
  }
  // The step is chosen by the object's own type and not by the session's tool, which belongs to
  // the start only.
  const int16_t r = continueCreatingByType(idx, o->objType, dc, x, y);
  storeLast(s, x, y);
  return r;
}

int16_t finishCreatingObject(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  if (!s.current) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  AnnObject* o = lockObject(s, s.current, "an_FinishCreatingObject", "!pObj");
  if (!o) return kFail;
  if (!(o->selected & (OBJ_CREATING | OBJ_EDITING))) {
    s.lastError = ERR_NOT_EDITING;
    return kFail;
  }
  // The handle is kept because the type step may change s.current; the object is looked up anew
  // afterwards since o may no longer be valid.
  const uint32_t object = s.current;
  snapPoint(s, &x, &y);
  const int16_t r = finishCreatingByType(idx, o->objType, dc, x, y);
  // The step may have replaced or freed the block; a note whose text is now
  // edited keeps its editing mark.
  if (AnnObject* after = objects().get(object)) {
    const bool editing = s.process == ANN_PROCESS_TEXT_EDITING || s.process == ANN_PROCESS_NOTE_PRESSED;
    after->selected = editing ? (after->selected & OBJ_EDITING) : 0;
  }
  storeLast(s, x, y);
  return r;
}

}  // namespace vad32an

using namespace vad32an;

// Returns 1 for a handled event, 0 for one ignored or refused and kFail for a failure; a button
// release can also pass on the finishing step's own result, such as 2. Without a window in the
// session no event is processed.
VAD32AN_API int16_t an_AnnotationHandleEvent(int16_t session, uint32_t dc, uint32_t window, uint32_t message,
                                             uint32_t wParam, uint32_t lParam) {
  Session* sp = validSession(session);
  if (!sp) return 0;
  Session& s = *sp;
  if (!s.window) {
    s.lastError = ERR_STATE;
    return kFail;
  }
  const int32_t x = pointX(lParam), y = pointY(lParam);
  const bool thumbnail = s.thumbnail == 1;
  switch (message) {
    case ANN_WM_SETFOCUS:
      if (s.process != ANN_PROCESS_TEXT_EDITING) return 0;
      anSetCaretPosition(session);
      return 1;
    case ANN_WM_KILLFOCUS:
      if (s.process != ANN_PROCESS_TEXT_EDITING) return 0;
      // Only the caret goes; the process stays in text editing, so regaining the focus can put the
      // caret back.
      if (CaretHost* host = caretHost()) host->hideCaret(s.window);
      return 1;
    case ANN_WM_KEYDOWN: return keyDown(s, session, dc, wParam, lParam);
    case ANN_WM_CHAR:
      if (s.process != ANN_PROCESS_TEXT_EDITING) return 0;
      anTextEditor(session, dc, wParam, 0);
      return 1;
    case ANN_WM_MOUSEMOVE:
      if (thumbnail || !(wParam & (ANN_MK_LBUTTON | ANN_MK_RBUTTON))) return 0;
      if (dragging(s)) {
        if (moveSelected(s, session, dc, x, y) != 0) return kFail;
        // Set only after a successful move; the next mouse move or release counts as dragging in
        // either state.
        s.process = ANN_PROCESS_MOVING;
        return 1;
      }
      if (s.process != ANN_PROCESS_CREATING && s.process != ANN_PROCESS_NOTE_PRESSED) return refuse(s);
      return continueCreatingObject(s, session, dc, x, y) == 0 ? 1 : kFail;
    case ANN_WM_LBUTTONDOWN:
      if (thumbnail) return 1;
      return buttonDown(s, session, dc, wParam, x, y);
    case ANN_WM_LBUTTONUP:
      if (thumbnail) return 1;
      return buttonUp(s, session, dc, x, y);
    case ANN_WM_LBUTTONDBLCLK:
      if (thumbnail) return thumbnailPick(s, session, dc, window, x, y);
      // In a window that receives double-clicks this message replaces the second button-down, so
      // it must act as a press or quick clicks would be lost.
      return buttonDown(s, session, dc, wParam, x, y);
    case ANN_WM_RBUTTONDOWN:
      // The right button selects and drags but does not create objects, and Ctrl has no effect on
      // it.
      if (!inSelectMode(s)) return 0;
      s.process = ANN_PROCESS_PRESSED;
      isSelected(s, session, dc, x, y, 1);
      return 1;
    case ANN_WM_RBUTTONUP:
      if (!dragging(s)) return refuse(s);
      return drop(s, session, dc, x, y);
    default: return 0;
  }
}

// Second step for an object that awaits its properties. The record is cleared first, so a refused
// call leaves zeros. A successful check moves the process on, so a repeated call gives 0.
VAD32AN_API uint32_t an_GetCreatedBase(int16_t session, _ann_base_record_struct* base) {
  if (base) std::memset(base, 0, sizeof *base);
  Session* s = validSession(session);
  if (!s || !base || s->process != ANN_PROCESS_CREATED) return 0;
  s->process = ANN_PROCESS_PROPERTIES;
  return an_GetFirstSelectedBase(session, base);
}

// Last step of that exchange. base->type decides how typeRecord is read, so the two must belong
// together; text is used for notes only.
VAD32AN_API int16_t an_SetCreatedAnnProperties(int16_t session, uint32_t dc, uint32_t object,
                                               const _ann_base_record_struct* base, const void* typeRecord,
                                               const char* text) {
  Session* s = validSession(session);
  if (!s || !base || s->process != ANN_PROCESS_PROPERTIES) return kFail;
  // Set before the type is looked at, so an unknown type or a failing setter also ends the wait
  // and the call cannot be repeated for the same object.
  s->process = ANN_PROCESS_IDLE;
  switch (base->type) {
    case ANN_TYPE_RECT:
    case ANN_TYPE_HILITE:
    case ANN_TYPE_WHITEOUT:
      return an_SetRectObj(session, dc, object, base, static_cast<const _ann_rect_record_struct*>(typeRecord));
    case ANN_TYPE_POSTIT:
      return an_SetPostObj(session, dc, object, base, static_cast<const _ann_post_record_struct*>(typeRecord),
                           text);
    case ANN_TYPE_CIRCLE:
      return an_SetCircObj(session, dc, object, base, static_cast<const _ann_circ_record_struct*>(typeRecord));
    case ANN_TYPE_BITMAP:
      return an_SetBmpObj(session, dc, object, base, static_cast<const _ann_bmp_record_struct*>(typeRecord));
    case ANN_TYPE_ARROW:
      return an_SetArowObj(session, dc, object, base, static_cast<const _ann_arow_record_struct*>(typeRecord));
    default: return kFail;
  }
}

VAD32AN_API int16_t an_GetCurrentProcess(int16_t session) {
  Session* s = validSession(session);
  return s ? static_cast<int16_t>(s->process) : kFail;
}

// Returns the former mode, or -1 for a bad session or flag. Only 0 and 1 are stored, and the event
// handler tests for exactly 1.
VAD32AN_API int16_t an_SetThumbnailMode(int16_t session, int16_t flag) {
  Session* s = validSession(session);
  if (!s || (flag != 0 && flag != 1)) return -1;
  const int16_t former = static_cast<int16_t>(s->thumbnail);
  s->thumbnail = static_cast<uint16_t>(flag);
  return former;
}
