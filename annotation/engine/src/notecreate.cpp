// Making a note with the mouse; the gesture also serves text editing.
#include <algorithm>

#include "note.h"
#include "noteedit.h"

namespace vad32an {

namespace {
constexpr int32_t kMinWidth = 250, kMinHeight = 50;

// The point is in client coordinates; adding the scroll offset gives its place on the scaled page,
// which is held to 0..scaledWidth and 0..scaledHeight, both ends included. With hScroll 100 and
// scaledWidth 800, x = 750 lies at 850 and becomes 700.
void clampPoint(const Session& s, int32_t& x, int32_t& y) {
  if (x + s.hScroll < 0) x = -s.hScroll;
  if (x + s.hScroll > s.scaledWidth) x = s.scaledWidth - s.hScroll;
  if (y + s.vScroll < 0) y = -s.vScroll;
  if (y + s.vScroll > s.scaledHeight) y = s.scaledHeight - s.vScroll;
}

// 250 x 50 image pixels at least, growing towards the page centre.
void minimumSize(const Session& s, WinRect& r) {
  if (r.right - r.left + 1 < kMinWidth) {
    // Sizes count both edges. In an image 1000 wide, left 700 and right 710 make a width of 11;
    // right is past 500, so left becomes 710 - 249 = 461.
    if (r.right > s.imageWidth / 2) {
      r.left = std::max(0, r.right - (kMinWidth - 1));
      // Left was stopped at 0, so the missing width is taken on the right, up to imageWidth - 2.
      // On a page too narrow for that the note stays below the minimum.
      if (r.right - r.left + 1 < kMinWidth) r.right = std::min<int32_t>(s.imageWidth - 2, r.left + kMinWidth - 1);
    } else {
      r.right = std::min<int32_t>(s.imageWidth - 2, r.left + kMinWidth - 1);
      if (r.right - r.left + 1 < kMinWidth) r.left = std::max(0, r.right - (kMinWidth - 1));
    }
  }
  if (r.bottom - r.top + 1 < kMinHeight) {
    if (r.bottom > s.imageHeight / 2) {
      r.top = std::max(0, r.bottom - (kMinHeight - 1));
      if (r.bottom - r.top + 1 < kMinHeight) r.bottom = std::min<int32_t>(s.imageHeight - 2, r.top + kMinHeight - 1);
    } else {
      r.bottom = std::min<int32_t>(s.imageHeight - 2, r.top + kMinHeight - 1);
      if (r.bottom - r.top + 1 < kMinHeight) r.top = std::max(0, r.bottom - (kMinHeight - 1));
    }
  }
}

bool insideBox(const Session& s, const AnnObject& o, int32_t x, int32_t y) {
  const int32_t px = x + s.hScroll, py = y + s.vScroll;
  return px > o.winRect.left + 10 && px < o.winRect.right - 10 && py > o.winRect.top + 10 && py < o.winRect.bottom - 10;
}
}  // namespace

// The object passed in becomes the new note only when the press hits no editable note; otherwise
// the gesture turns into text selection and the object is freed, unless it is the current one. The
// later steps work on s.current, so that must be the new object by then.
int16_t an_StartCreatingPostIt(int16_t idx, int32_t x, int32_t y, uint32_t object, uint32_t dc) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (s.process == ANN_PROCESS_TEXT_EDITING) {
    AnnObject* note = objects().get(s.current);
    if (note && note->objType == ANN_TYPE_POSTIT && insideBox(s, *note, x, y)) {
      s.process = ANN_PROCESS_NOTE_PRESSED;
      const int16_t at = anGetCaretPos(idx, dc, x, y);
      if (NoteRecord* r = noteOf(*note); r && at >= 0) r->caret = r->selStart = r->selEnd = at;
      note->selected = OBJ_EDITING;
      anTextEditor(idx, dc, 0, 1);
      if (object != s.current) freeObject(object);
      return 0;
    }
    anFinishTextEditing(idx, dc, nullptr);
  }
  // Set before the hit test: anIsExistingPostItHit switches to ANN_PROCESS_NOTE_PRESSED on a hit
  // and puts back the process it found when it cannot place the caret.
  s.process = ANN_PROCESS_CREATING;
  if (anIsExistingPostItHit(idx, dc, x, y)) {
    if (object != s.current) freeObject(object);
    return 0;
  }
  AnnObject* o = lockObject(s, object, "an_StartCreatingPostIt", "!pObj");
  if (!o) return kFail;
  const NoteRecord& d = noteDefault(s);
  auto r = std::make_shared<NoteRecord>();
  r->word0 = d.word0;
  r->width = d.width;
  r->borderWidth = d.borderWidth;
  r->just = d.just;
  r->pointSize = d.pointSize;
  r->font = d.font;
  r->textColour = d.textColour;
  r->fillColour = d.fillColour;
  r->dwRop = d.dwRop;
  r->kind = d.kind;
  r->lineHeight = noteDefaultLineHeight(s);
  r->rotation = s.rotation;
  // Fewer than the 10 spare bytes that grow() keeps, so the first typed character already raises
  // it to 256.
  r->capacity = 9;
  const _ann_base_record_struct& base = s.defaults[TOOL_POST].base;
  clampPoint(s, x, y);
  o->objType = ANN_TYPE_POSTIT;
  o->colour = base.colour;
  o->opaque = base.opaque;
  o->viewMode = base.viewMode;
  o->field = base.field;
  o->note = std::move(r);
  o->page = s.curPage;
  o->selected = OBJ_CREATING;
  // While the gesture lasts, rect holds client coordinates; an_FinishCreatingPostIt converts them
  // to image coordinates.
  o->rect = {x, y, x, y};
  o->next = o->nextSelected = 0;
  return 0;
}

int16_t an_ContinueCreatingPostIt(int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (s.process == ANN_PROCESS_NOTE_PRESSED) return anUpdatePostItSelection(idx, dc, x, y);
  AnnObject* o = lockObject(s, s.current, "an_ContinueCreatingPostIt", "!pObj");
  if (!o) return kFail;
  // The outline is drawn by XOR, so drawing it again with the old rect removes it; rect may change
  // only between the two calls.
  drawObject(idx, dc, s.current, 8, objectWindowRect(s, *o), 0);
  clampPoint(s, x, y);
  o->rect.right = x;
  o->rect.bottom = y;
  drawObject(idx, dc, s.current, 8, objectWindowRect(s, *o), 0);
  return 0;
}

int16_t an_FinishCreatingPostIt(int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  if (s.process == ANN_PROCESS_NOTE_PRESSED) {
    if (anUpdatePostItSelection(idx, dc, x, y) != 0) return kFail;
    s.process = ANN_PROCESS_TEXT_EDITING;
    anSetCaretPosition(idx);
    s.process = ANN_PROCESS_NOTE_PRESSED;
    return 0;
  }
  AnnObject* o = lockObject(s, s.current, "an_FinishCreatingPostIt", "!pObj");
  if (!o) return kFail;
  // The last outline must go while selected is still OBJ_CREATING, since drawNote draws the dotted
  // rectangle only for an object being created or moved.
  drawObject(idx, dc, s.current, 8, objectWindowRect(s, *o), 0);
  clampPoint(s, x, y);
  o->rect.right = x;
  o->rect.bottom = y;
  o->selected = OBJ_EDITING;
  WinRect w = normalised(o->rect);
  w = {w.left + s.hScroll, w.top + s.vScroll, w.right + s.hScroll, w.bottom + s.vScroll};
  WinRect img = windowToImageRect(s, w);
  // Applied in image pixels, so the minimum does not depend on the scale; winRect is then derived
  // from the enlarged rectangle.
  minimumSize(s, img);
  o->rect = img;
  o->winRect = imageToWindowRect(s, img);
  o->cacheValid = o->winRectValid = 0;
  const WinRect page{0, 0, s.scaledWidth - 1, s.scaledHeight - 1};
  // 13 is 1 + 4 + 8: render the note, save the background beneath it, then paint. No outline is
  // left by now to spoil the saved background.
  drawObject(idx, dc, s.current, 13, intersection(o->winRect, page), 0);
  s.process = ANN_PROCESS_TEXT_EDITING;
  anSetCaretPosition(idx);
  return 0;
}

}  // namespace vad32an
