// Drawing a note (its cached image and mask, the paint raster operation)
// and its hit test.
#include <algorithm>

#include "note.h"
#include "objdraw.h"
#include "raster.h"
#include "rectdraw.h"
#include "surface.h"

namespace vad32an {

using namespace gdi;

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

bool turnedAgainstView(const Session& s, const NoteRecord& r) { return ((s.rotation + r.rotation) / 90) % 2 != 0; }

uint32_t notePaintRop(const AnnObject& o, const NoteRecord& r, bool mono) {
  if (o.selected & OBJ_COPY) return SRCINVERT;
  if (mono || o.viewMode != 0) return SRCAND;
  return r.dwRop;
}
}  // namespace

WinRect noteTextBox(const Session& s, const NoteRecord& r, const WinRect& w, bool turned) {
  const int32_t inset = (r.width + r.borderWidth) * s.scale / 100;
  const int32_t hi = inset + 10, vi = s.aspect * inset / 100 + 10;
  int32_t W = w.right - w.left, H = w.bottom - w.top;
  if (turned) std::swap(W, H);
  return {w.left + hi, w.top + vi, w.left + W - hi, w.top + H - vi};
}

// Renders srObject (and srMask) of a note; the needed height, or 3.
static int16_t renderNote(Session& s, int16_t idx, uint32_t dc, AnnObject& o) {
  for (int i : {1, 2}) {
    deleteBitmap(o.devObjects[i]);
    o.devObjects[i] = 0;
  }
  o.winRect = imageToWindowRect(s, o.rect);
  const int w = o.winRect.right - o.winRect.left, h = o.winRect.bottom - o.winRect.top;
  if (o.selected & OBJ_COPY) {
    o.devObjects[1] = storeBitmap(selectionCopyImage(w, h));
    o.cacheValid = o.winRectValid = 1;
    return 0;
  }
  NoteRecord* rp = noteOf(o);
  if (!rp) {
    trace("an_DrawPostIt", "!pPostIt");
    s.lastError = ERR_LOCK;
    return kFail;
  }
  NoteRecord& r = *rp;
  const bool mono = monochromeMode(s) || o.viewMode != 0;
  if (!o.cacheValid) r.font.lfHeight = noteFontHeight(s, r.pointSize);
  // The laid-out text, at the unrotated size of the note.
  const bool turned = turnedAgainstView(s, r);
  const int W = turned ? h : w, H = turned ? w : h;
  const WinRect box = noteTextBox(s, r, {0, 0, w, h}, turned);
  NoteLayout layout = layoutNote(s, r, box.right - box.left, box.bottom - box.top, mono);
  r.metafile = layout.metafile;
  o.cacheValid = 1;

  QImage scratch = newImage(W + 1, H + 1);
  const int penWidth = std::max(1, s.scale * r.width / 100);
  QRgb frame = quadToRgb(o.colour), fill = quadToRgb(r.fillColour);
  if (mono) {
    frame = isBlack(o.colour) ? kBlack : kWhite;
    fill = kWhite;
  }
  rectangle(scratch, 10, 10, W - 10, H - 10, Pen{false, penWidth, frame}, Brush{Brush::Solid, fill, nullptr});
  {
    DrawContext play(&scratch);
    play.setMonochrome(mono);
    play.mapping() = Mapping::noteScale(s.scale, s.aspect);
    play.mapping().setWindowOrgAtDevice(-10, -10);
    play.setClip(QRect(QPoint(10, 10), QPoint(W - 11, H - 11)));
    r.metafile->play(play);
  }
  rectangle(scratch, 10, 10, W - 10, H - 10, Pen{false, penWidth, frame}, Brush{});
  const int turn = (s.rotation - r.rotation + 360) % 360;
  if (turn == 0) {
    o.devObjects[1] = storeBitmap(std::move(scratch));
  } else {
    o.devObjects[1] = storeBitmap(newImage(w + 1, h + 1));
    const uint32_t src = storeBitmap(std::move(scratch));
    RotateBmp(idx, dc, src, {0, 0, W, H}, o.devObjects[1], {0, 0, w, h}, turn, SRCCOPY);
    deleteBitmap(src);
  }
  if (o.opaque) {
    QImage mask = newImage(w + 1, h + 1);
    mask.fill(kBlack);
    patBlt(mask, 10, 10, w - 19, h - 19, WHITENESS);
    o.devObjects[2] = storeBitmap(std::move(mask));
  }
  o.winRectValid = 1;
  return int16_t(std::clamp<int32_t>(layout.neededHeight, 0, 32767));
}

int16_t an_DrawPostIt(int16_t idx, uint32_t dc, uint32_t object, uint16_t mask, const WinRect& clip, uint32_t) {
  Session* sp = validSession(idx);
  if (!sp) return kFail;
  Session& s = *sp;
  AnnObject* op = lockObject(s, object, "an_DrawPostIt", "!pObj");
  if (!op) return kFail;
  AnnObject& o = *op;
  if (o.viewMode == 1) mask &= ~(4 | 8);
  else if ((mask & 8) && (!o.cacheValid || !o.winRectValid)) mask |= 4;
  const bool moving = o.selected & (OBJ_CREATING | OBJ_MOVING);
  QImage* dst = surfaceOf(dc);
  const ClipBlit blit{s, o, clip};
  if ((mask & 2) && dst)
    if (QImage* bg = bitmapOf(o.devObjects[3])) blit(*dst, true, bg, SRCCOPY);
  int16_t result = 0;
  if ((mask & 4) && !moving) result = renderNote(s, idx, dc, o);
  if ((mask & 1) && dst) saveBackground(s, o, *dst, clip);
  if ((mask & 8) && dst) {
    if (moving) {
      xorDottedRect(*dst, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
    } else if (QImage* img = bitmapOf(o.devObjects[1])) {
      const bool copy = o.selected & OBJ_COPY;
      QImage* m = bitmapOf(o.devObjects[2]);
      if (!copy && o.opaque && m) blit(*dst, true, m, SRCPAINT);
      const NoteRecord* r = noteOf(o);
      blit(*dst, true, img, r ? notePaintRop(o, *r, monochromeMode(s)) : SRCINVERT);
    }
  }
  return result;
}

int16_t an_DrawPostIt(int16_t idx, uint32_t dc, uint32_t object, uint16_t flags, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, uint32_t extra) {
  return an_DrawPostIt(idx, dc, object, flags, WinRect{left, top, right, bottom}, extra);
}

uint16_t an_IsPostItSelected(int16_t idx, int32_t x, int32_t y, uint32_t object, int mode, bool several, bool mark) {
  Session* sp = validSession(idx);
  if (!sp) return 0;
  Session& s = *sp;
  AnnObject* o = lockObject(s, object, "an_IsPostItSelected", "!pObj");
  if (!o) return 0;
  const WinRect w = normalised(objectWindowRect(s, *o));
  const int32_t px = x + s.hScroll, py = y + s.vScroll;
  if (px < w.left || px > w.right || py < w.top || py > w.bottom) return 0;
  uint16_t code = 0;
  if (mode != 3) {
    const int32_t W = w.right - w.left, H = w.bottom - w.top, dx = px - w.left, dy = py - w.top;
    const bool nearL = dx < 11, nearR = w.right - px < 11, nearT = dy < 11, nearB = w.bottom - py < 11;
    const bool midX = dx >= (W - 10) / 2 && dx <= (W + 10) / 2;
    const bool midY = dy >= (H - 10) / 2 && dy <= (H + 10) / 2;
    if (nearT)
      code = nearL ? 0x20 : nearR ? 0x40 : midX ? 2 : 0;
    else if (nearB)
      code = nearL ? 0x80 : nearR ? 0x100 : midX ? 4 : 0;
    else if (nearL)
      code = midY ? 8 : 0;
    else if (nearR)
      code = midY ? 0x10 : 0;
  }
  const bool edge = px - w.left < 10 || w.right - px < 10 || py - w.top < 10 || w.bottom - py < 10;
  if (!(o->selected & OBJ_COPY)) {
    if (code || edge) {
      if (mark) o->selected = 0;
      return 0;
    }
    if (mode != 3) {
      if (mark) o->selected = 1;
      return 1;
    }
    const NoteRecord* r = noteOf(*o);
    const bool upright = r && r->rotation == s.rotation;
    if (mark) o->selected = upright ? OBJ_EDITING : 0;
    return upright ? 1 : 0;
  }
  AnnObject* orig = objects().get(o->original);
  if (!code) {
    if (edge) {
      if (mark) o->selected = OBJ_COPY;
      return 0;
    }
    if (mark) {
      o->selected = OBJ_COPY | 1;
      if (orig) orig->selected = 1;
    }
    return 1;
  }
  if (several) {
    if (mark) o->selected = OBJ_COPY;
    return 0;
  }
  if (mark) {
    o->selected = OBJ_COPY | code;
    if (orig) orig->selected = 1;
  }
  return code;
}

}  // namespace vad32an
