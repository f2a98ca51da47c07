// The note editor: key tables, caret, selection and the quick repaint.
#include "noteedit.h"

#include <algorithm>

#include "note.h"
#include "raster.h"
#include "rectdraw.h"
#include "surface.h"
#include "w32/text.h"

namespace vad32an {

namespace {

constexpr const char* kNotEditing = "process != ANN_PROCESS_TEXT_EDITING";

// A pressed mouse counts as editing too, because dragging a selection runs through anTextEditor
// and anSetCaretPosition, which both ask here.
bool editing(const Session& s) {
  return s.process == ANN_PROCESS_TEXT_EDITING || s.process == ANN_PROCESS_NOTE_PRESSED;
}

void beep(uint32_t type = MB_ICONASTERISK) {
  if (CaretHost* c = caretHost()) c->messageBeep(type);
}

// The edited note and its record; null with last error 1 (or 4 for another type).
AnnObject* editedNote(Session& s, const char* where, NoteRecord*& r) {
  AnnObject* o = lockObject(s, s.current, where, "!pObj");
  r = o ? noteOf(*o) : nullptr;
  // A non-null result therefore always comes with a non-null r, and callers check only the object.
  if (o && (o->objType != ANN_TYPE_POSTIT || !r)) {
    s.lastError = ERR_STATE;
    return nullptr;
  }
  return o;
}

// The text box of the note in client coordinates and its metafile corner.
struct Frame {
  WinRect box;      // text box, client coordinates
  int32_t inset;    // (width + Border_width) x scale / 100
  int32_t lineDev;  // line height in device pixels
};
// Reads o.winRect as it stands, so that must be up to date. With width 2, borderWidth 3 and scale
// 200 the inset is 10, and the text box starts 20 pixels right of the note's left edge.
Frame frameOf(const Session& s, const AnnObject& o, const NoteRecord& r) {
  Frame f;
  f.inset = (r.width + r.borderWidth) * s.scale / 100;
  const WinRect w{o.winRect.left - s.hScroll, o.winRect.top - s.vScroll, o.winRect.right - s.hScroll,
                  o.winRect.bottom - s.vScroll};
  f.box = noteTextBox(s, r, w, false);
  f.lineDev = gdi::Mapping::noteScale(s.scale, s.aspect).heightToDevice(r.lineHeight);
  return f;
}

// A fresh layout of the record for its note's current box (no drawing).
void relayout(const Session& s, const AnnObject& o, NoteRecord& r) {
  // An odd number of quarter turns swaps the box's width and height, so lines wrap at the note's
  // own width and not at the one seen on screen.
  const WinRect box = noteTextBox(s, r, o.winRect, ((s.rotation + r.rotation) / 90) % 2 != 0);
  // The returned layout is dropped; callers want the caret and line fields that this brings up to
  // date in the record.
  layoutNote(s, r, box.right - box.left, box.bottom - box.top, false);
}

void grow(NoteRecord& r, size_t need) {
  // A capacity of 256 with 247 bytes of text leaves 9 spare, so it becomes ((256 + 127) / 128 + 1)
  // * 128 = 384. A negative capacity counts as 0, as its conversion to size_t would otherwise give
  // a huge number.
  while (size_t(std::max<int16_t>(r.capacity, 0)) < need || r.capacity - r.length() < 10) {
    // Spare room below 10 bytes: the next whole 128 bytes and one more step.
    r.capacity = int16_t(((r.capacity + 127) / 128 + 1) * 128);
    trace("anTextEditor", "GlobalRealloc changed handle");
  }
}

// Removes the bytes from a up to but not including b. Both are clamped to the text, and a b below
// a removes nothing; the caret ends at a in each case.
void deleteRange(NoteRecord& r, int a, int b) {
  a = std::clamp(a, 0, int(r.text.size()));
  b = std::clamp(b, a, int(r.text.size()));
  r.text.erase(size_t(a), size_t(b - a));
  r.caret = int16_t(a);
}

bool hasSelection(const NoteRecord& r) { return r.selStart != r.selEnd; }

void deleteSelection(NoteRecord& r) {
  if (!hasSelection(r)) return;
  // selStart is where the selection began and selEnd where it was dragged to, so a backward
  // selection has them in reverse order.
  deleteRange(r, std::min(r.selStart, r.selEnd), std::max(r.selStart, r.selEnd));
  r.selStart = r.selEnd = r.caret;
}

// The byte of a typed character in the note code page, -1 when it has none.
int noteByte(uint32_t code) {
  if (code < 0x80) return int(code);
  // Such a code point needs two UTF-16 units and would not fit the single char16_t below.
  if (code > 0xFFFF) return -1;
  const std::u16string w(1, char16_t(code));
  // Byte 1 serves as the mark for a character the code page lacks. It cannot be confused with a
  // typed code 1, which has already returned above.
  const std::string b = w32::text::fromWide(w, gdi::noteCodePage(), '\x01');
  if (b.size() != 1 || b[0] == '\x01') return -1;
  return uint8_t(b[0]);
}

// Returns true when the note has to be refreshed. A refused key returns false and leaves text,
// caret and selection as they were.
bool charKey(Session& s, NoteRecord& r, uint32_t key) {
  if (key == 9) return false;
  if (key == 8) {
    if (hasSelection(r)) {
      deleteSelection(r);
    } else if (r.caret <= 0) {
      beep();
      return false;
    } else {
      deleteRange(r, r.caret - 1, r.caret);
    }
  } else {
    const int byte = key == 13 ? 10 : noteByte(key);
    if (byte < 0 || byte == 0) {
      beep();
      return false;
    }
    const int selected = std::abs(r.selEnd - r.selStart);
    // Overwriting never replaces a line break, nor does a typed line break replace a character;
    // both cases insert instead.
    const bool replaces = r.overwrite && !hasSelection(r) && r.caret < r.length() && r.text[size_t(r.caret)] != '\n' &&
                          byte != 10;
    // Checked before the selection is deleted, so a refused character does not cost the user the
    // selected text. Replacing a character keeps the length and passes even at the cap, and
    // selected bytes are deducted as they are about to go.
    if (!replaces && r.length() - selected >= kMaxNoteText) {
      beep();
      return false;
    }
    deleteSelection(r);
    grow(r, r.text.size() + 1);
    if (replaces)
      r.text[size_t(r.caret)] = char(byte);
    else
      r.text.insert(size_t(r.caret), 1, char(byte));
    ++r.caret;
    // After a line break the caret belongs to the start of the next line; after other characters
    // it stays at the end of its line, which matters where the text wraps.
    r.atLineEnd = byte == 10 ? 0 : 1;
  }
  r.selStart = r.selEnd = r.caret;
  return true;
}

// Moves by the line fields of the last layout, so the record must have been laid out since the
// caret last changed; refresh does that after each accepted key. Returns true when a refresh is
// needed.
bool virtualKey(NoteRecord& r, uint32_t key, bool shift) {
  const int n = r.length();
  const int column = r.caret - r.lineFirst;
  switch (key) {
    case VK_END:
      r.caret = r.lineLast;
      r.atLineEnd = 1;
      break;
    case VK_HOME:
      r.caret = r.lineFirst;
      r.atLineEnd = 0;
      break;
    case VK_LEFT:
      if (r.caret <= 0) {
        beep();
        return false;
      }
      // From the start of a line the caret goes to the end of the line above. Where the text
      // merely wraps, both are the same index and only atLineEnd changes.
      if (r.caret == r.lineFirst && r.aboveLast >= 0) {
        r.caret = r.aboveLast;
        r.atLineEnd = 1;
      } else {
        --r.caret;
        r.atLineEnd = 0;
      }
      break;
    case VK_RIGHT:
      if (r.caret >= n) {
        beep();
        return false;
      }
      if (r.caret == r.lineLast && r.atLineEnd && r.belowFirst == r.lineLast) {
        r.atLineEnd = 0;  // a wrapped line: the caret only moves to the next line's start
      } else {
        ++r.caret;
        // Crossing a wrap takes two presses: with lineLast and belowFirst both 10, the first goes
        // from 9 to 10 and stays on this line, the second keeps 10 and clears atLineEnd.
        r.atLineEnd = (r.caret == r.lineLast && r.belowFirst == r.lineLast) ? 1 : 0;
      }
      break;
    case VK_UP:
      if (r.caretLine <= 0 || r.aboveFirst < 0) {
        beep(MB_ICONEXCLAMATION);
        return false;
      }
      // Keeps the column but stops at the end of a shorter line: column 12 over a line from 20 to
      // 25 gives min(32, 25) = 25.
      r.caret = int16_t(std::min<int>(r.aboveFirst + column, r.aboveLast));
      r.atLineEnd = r.caret == r.aboveLast ? 1 : 0;
      break;
    case VK_DOWN:
      if (r.belowFirst < 0) {
        beep();
        return false;
      }
      r.caret = int16_t(std::min<int>(r.belowFirst + column, r.belowLast));
      r.atLineEnd = r.caret == r.belowLast ? 1 : 0;
      break;
    case VK_INSERT:
      // Text and selection stay; the refresh that follows gives the caret the width of the new
      // mode.
      r.overwrite = r.overwrite ? 0 : 1;
      return true;
    case VK_DELETE:
      if (hasSelection(r)) {
        deleteSelection(r);
      } else if (r.caret >= n) {
        beep();
        return false;
      } else {
        deleteRange(r, r.caret, r.caret + 1);
      }
      r.selStart = r.selEnd = r.caret;
      return true;
    default:
      return false;
  }
  // With shift, selStart stays as the anchor and only selEnd follows: from 5, two presses of Right
  // select 5 to 7. Without it the selection collapses at the caret.
  if (shift)
    r.selEnd = r.caret;
  else
    r.selStart = r.selEnd = r.caret;
  return true;
}

// Plays the note's metafile straight into the DC, clipped to its text box, and draws the frame.
void quickPaint(Session& s, uint32_t dc, AnnObject& o, NoteRecord& r) {
  QImage* dst = surfaceOf(dc);
  // The metafile comes from renderNote, so a note that has not been rendered yet paints nothing
  // here.
  if (!dst || !r.metafile) return;
  const Frame f = frameOf(s, o, r);
  gdi::DrawContext play(dst);
  play.mapping() = gdi::Mapping::noteScale(s.scale, s.aspect);
  // The frame's corner in client coordinates, 10 pixels inside winRect as in renderNote; the
  // metafile's origin is placed on it.
  const int32_t cx = o.winRect.left + 10 - s.hScroll, cy = o.winRect.top + 10 - s.vScroll;
  play.mapping().setWindowOrgAtDevice(-cx, -cy);
  play.setClip(QRect(QPoint(f.box.left, f.box.top), QPoint(f.box.right - 1, f.box.bottom - 1)));
  play.setMonochrome(monochromeMode(s) || o.viewMode != 0);
  r.metafile->play(play);
  const int pen = std::max(1, s.scale * r.width / 100);
  gdi::rectangle(*dst, cx, cy, o.winRect.right - 10 - s.hScroll, o.winRect.bottom - 10 - s.vScroll,
                 gdi::Pen{false, pen, gdi::quadToRgb(o.colour)}, gdi::Brush{});
}

// Lays the note out afresh, enlarges it if the text no longer fits, repaints it and places the
// caret. The caret is hidden first so that painting does not run over it.
void refresh(Session& s, int16_t idx, uint32_t dc, uint32_t handle) {
  CaretHost* caret = caretHost();
  if (caret && s.window) caret->hideCaret(s.window);
  AnnObject* o = objects().get(handle);
  if (!o) return;
  o->cacheValid = o->winRectValid = 0;
  const bool shown = o->page == s.curPage && rectsMeet(imageToWindowRect(s, o->rect), visibleArea(s));
  if (shown) {
    // Mask 4 renders the image and returns the needed height without touching the screen.
    int16_t needed = an_DrawPostIt(idx, dc, handle, 4, o->winRect, 0);
    const int rotation = s.rotation;
    const bool vertical = rotation == 0 || rotation == 180;
    // In a view turned by 90 or 270 degrees, the note's height on screen is the width of its image
    // rectangle.
    auto extent = [&] { return vertical ? o->rect.bottom - o->rect.top : o->rect.right - o->rect.left; };
    if (needed != kFail && needed > extent()) {
      // Off the page where the note stood, then grown as far as the page lets it.
      drawObject(idx, dc, handle, 2, o->winRect, 0);
      bool grew = false;
      // Each growth is followed by a new rendering that measures the text again; the loop ends
      // when the text fits, growNote gives up or rendering fails.
      while (needed != kFail && needed > extent() && growNote(s, *o, needed, rotation)) {
        grew = true;
        o->cacheValid = o->winRectValid = 0;
        needed = an_DrawPostIt(idx, dc, handle, 4, o->winRect, 0);
      }
      o->winRect = imageToWindowRect(s, o->rect);
      // A grown note covers new ground, so its background is saved again (1) before it is painted;
      // otherwise the background already saved still fits.
      an_DrawPostIt(idx, dc, handle, grew ? (1 | 4 | 8) : 8, o->winRect, 0);
      markPageDirty(s, o->page);
    }
    NoteRecord* r = noteOf(*o);
    // quickPaint cannot turn the text, so it serves only a note that stands upright in the current
    // view.
    if (r && (s.rotation - r->rotation + 360) % 360 == 0)
      quickPaint(s, dc, *o, *r);
    else
      an_DrawPostIt(idx, dc, handle, 2 | 8, o->winRect, 0);  // a turned note: its cached image
  } else if (NoteRecord* r = noteOf(*o)) {
    // A note out of sight is not rendered, yet the next arrow key needs current line fields.
    relayout(s, *o, *r);
  }
  if (caret && s.window) caret->showCaret(s.window);
  // Comes last because the layout above has moved caretX and caretLine; it also hides the caret
  // again if it falls outside the note.
  anSetCaretPosition(idx);
}

}  // namespace

// The length is checked before anything is deleted, so false leaves the note unchanged. Nothing is
// repainted here: the caller has to refresh.
bool replaceNoteSelection(Session& s, AnnObject& o, std::string_view bytes) {
  NoteRecord* r = noteOf(o);
  if (!r) return false;
  const int selected = std::abs(r->selEnd - r->selStart);
  if (r->length() - selected + int(bytes.size()) > kMaxNoteText) return false;
  deleteSelection(*r);
  grow(*r, r->text.size() + bytes.size());
  r->text.insert(size_t(r->caret), bytes);
  r->caret = int16_t(r->caret + int(bytes.size()));
  r->selStart = r->selEnd = r->caret;
  o.cacheValid = 0;
  return true;
}

int16_t anTextEditor(int16_t idx, uint32_t dc, uint32_t key, uint16_t virt) {
  const bool shift = virt & kEditorShift;
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (!editing(s)) {
    trace("anTextEditor", kNotEditing);
    s.lastError = ERR_STATE;
    return kFail;
  }
  NoteRecord* r = nullptr;
  AnnObject* o = editedNote(s, "anTextEditor", r);
  if (!o) return kFail;
  bool changed;
  // Key 0 with a nonzero virt changes nothing but still goes on to the refresh; the mouse code
  // uses this after moving the caret or selection.
  if (!virt)
    changed = charKey(s, *r, key);
  else if (key == 0)
    changed = true;
  else
    changed = virtualKey(*r, key, shift);
  // A refused key is not a failure: the result is 0, without a repaint.
  if (!changed) return 0;
  // Only keys that can alter the text mark the page; moving the caret or refreshing does not.
  if (!virt || key == VK_DELETE) markPageDirty(s, o->page);
  o->cacheValid = 0;
  refresh(s, idx, dc, s.current);
  return 0;
}

int16_t anSetCaretPosition(int16_t idx) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (!editing(s)) {
    trace("anSetCaretPosition", kNotEditing);
    s.lastError = ERR_STATE;
    return kFail;
  }
  NoteRecord* r = nullptr;
  AnnObject* o = editedNote(s, "anSetCaretPosition", r);
  if (!o) return kFail;
  CaretHost* caret = caretHost();
  // Without a caret host or a window there is nothing to place, which counts as success.
  if (!caret || !s.window) return 0;
  const Frame f = frameOf(s, *o, *r);
  caret->createCaret(s.window, r->overwrite ? 2 * caret->borderWidth() : 0, f.lineDev);
  // The left edge of the text box plus caretX: winRect.left 100, hScroll 40, inset 10 and caretX
  // 25 give 100 - 40 + 10 + 10 + 25 = 105.
  const int32_t x = o->winRect.left - s.hScroll + 10 + f.inset + r->caretX;
  const int32_t y = o->winRect.top - s.vScroll + 10 + s.aspect * f.inset / 100 + r->caretLine * f.lineDev;
  caret->setCaretPos(s.window, x, y);
  if (r->caretLine != -1 && x < o->winRect.right - s.hScroll - 10)
    caret->showCaret(s.window);
  else
    caret->hideCaret(s.window);
  return 0;
}

// Finds the place by moving the record's own caret and laying out the text after each step, so
// caret, atLineEnd and the line fields are changed on return. Selection ends are left to the
// caller.
int16_t anGetCaretPos(int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return -1;
  Session& s = *sp;
  NoteRecord* r = nullptr;
  AnnObject* o = editedNote(s, "anGetCaretPos", r);
  if (!o) return -1;
  o->winRect = objectWindowRect(s, *o);
  const Frame f = frameOf(s, *o, *r);
  r->caret = 0;
  r->atLineEnd = 0;
  relayout(s, *o, *r);
  auto lineTop = [&] { return f.box.top + r->caretLine * f.lineDev; };
  while (r->belowFirst >= 0 && lineTop() + f.lineDev <= y) {
    r->caret = r->belowFirst;
    relayout(s, *o, *r);
  }
  // Stops at the first caret position not left of x, or at the line's end. With positions 0, 8 and
  // 16 from the box's left edge, a click at 5 gives the position at 8, behind the character
  // clicked.
  while (f.box.left + r->caretX < x && r->caret < r->lineLast && r->text[size_t(r->caret)] != '\n') {
    ++r->caret;
    r->atLineEnd = r->caret == r->lineLast ? 1 : 0;
    relayout(s, *o, *r);
  }
  return r->caret;
}

int16_t anUpdatePostItSelection(int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  const int16_t at = anGetCaretPos(idx, dc, x, y);
  if (at < 0) return kFail;
  NoteRecord* r = nullptr;
  AnnObject* o = editedNote(*sp, "anUpdatePostItSelection", r);
  if (!o) return kFail;
  // selStart is left alone, as the anchor set when the mouse was pressed.
  r->selEnd = r->caret = at;
  return anTextEditor(idx, dc, 0, 1);
}

int16_t anIsExistingPostItHit(int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return 0;
  Session& s = *sp;
  // The topmost note of the current page under the point.
  uint32_t hit = 0;
  for (uint32_t h = s.list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    // Mode 3 accepts only points inside the 10 pixel border of a note that is upright in this
    // view, and mark = false keeps the test from changing any object's selection state.
    if (o->page == s.curPage && o->objType == ANN_TYPE_POSTIT && !(o->selected & OBJ_COPY) &&
        an_IsPostItSelected(idx, x, y, h, 3, false, false))
      hit = h;
    h = o->next;
  }
  if (!hit) return 0;
  an_BringToFront(idx, dc, hit);
  s.current = hit;
  const uint16_t before = s.process;
  // Has to precede anTextEditor, which refuses to work outside the editing processes, and makes
  // the following mouse moves extend the selection.
  s.process = ANN_PROCESS_NOTE_PRESSED;
  const int16_t at = anGetCaretPos(idx, dc, x, y);
  AnnObject* o = objects().get(hit);
  NoteRecord* r = noteOf(*o);
  if (at < 0 || !r) {
    s.process = before;
    return 0;
  }
  r->caret = r->selStart = r->selEnd = at;
  o->selected = OBJ_EDITING;
  anTextEditor(idx, dc, 0, 1);
  return 1;
}

int16_t anStartTextEditing(int16_t idx) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  AnnObject* o = lockObject(s, s.current, "anStartTextEditing", "!pObj");
  if (!o) return kFail;
  if (o->objType != ANN_TYPE_POSTIT || !noteOf(*o)) {
    trace("anStartTextEditing", "pObj->objType not PostIt");
    s.lastError = ERR_STATE;
    return kFail;
  }
  // Caret and selection are kept as the record has them; anFinishTextEditing left them at 0.
  o->selected = OBJ_EDITING;
  s.process = ANN_PROCESS_TEXT_EDITING;
  return anSetCaretPosition(idx);
}

int16_t anFinishTextEditing(int16_t idx, uint32_t dc, const WinRect* rect) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (s.process != ANN_PROCESS_TEXT_EDITING) return 0;
  // Set before the checks below, so editing ends even if the current object is gone or is no note.
  s.process = ANN_PROCESS_IDLE;
  if (CaretHost* c = caretHost(); c && s.window) c->hideCaret(s.window);
  const uint32_t h = s.current;
  AnnObject* o = objects().get(h);
  NoteRecord* r = o ? noteOf(*o) : nullptr;
  if (!o || !r || o->objType != ANN_TYPE_POSTIT) return 0;
  const WinRect vis = visibleArea(s);
  const WinRect part = intersection(objectWindowRect(s, *o), vis);
  const bool visible = o->page == s.curPage && rectsMeet(o->winRect, vis);
  if (r->text.empty() && noteDeletedWhenEmpty(*o)) {
    if (rect && visible) drawObject(idx, dc, h, 1, intersection(*rect, o->winRect), 0);
    o->selected = 0;
    // Cleared before the deletion, so the session does not keep the handle of a deleted object as
    // its current one.
    s.current = 0;
    an_DeleteAnnotation(idx, dc, h);
    return 0;
  }
  r->caret = r->selStart = r->selEnd = 0;
  o->selected = 0;
  o->cacheValid = o->winRectValid = 0;
  if (visible) {
    if (!rect) {
      // 12 is 4 + 8: render the note anew and paint its visible part.
      drawObject(idx, dc, h, 12, part, 0);
    } else {
      drawObject(idx, dc, h, 1, intersection(*rect, o->winRect), 0);
      // 14 is 2 + 4 + 8: restore the background, render, paint. The next call then puts the
      // background back where rect overlaps the note.
      drawObject(idx, dc, h, 14, part, 0);
      drawObject(idx, dc, h, 2, intersection(*rect, o->winRect), 0);
    }
  }
  return 0;
}

void finishNoteEditing(Session& s) {
  if (s.process != ANN_PROCESS_TEXT_EDITING) return;
  ViewHost* view = viewHost();
  // Without a view or window the handle is 0 and editing still ends; a handle that was obtained is
  // released after the redraw.
  const uint32_t dc = (view && s.window) ? view->windowDC(s.window) : 0;
  anFinishTextEditing(sessionIndex(s), dc, nullptr);
  if (dc) view->releaseDC(s.window, dc);
}

}  // namespace vad32an
