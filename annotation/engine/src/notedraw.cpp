// Drawing a note (its cached image and mask, the paint raster operation)
// and its hit test.
#include <algorithm>
#include <new>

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

// The part of the unturned image (W + 1) x (H + 1) that the turn by `turn`
// degrees clockwise carries onto the frame's part of the turned one.
static WinRect unturnedPart(const ImageFrame& f, int W, int H, int turn) {
  const int x0 = f.x, y0 = f.y, x1 = f.x + f.width - 1, y1 = f.y + f.height - 1;
  switch (turn) {
    case 90: return {y0, H - x1, y1, H - x0};
    case 180: return {W - x1, H - y1, W - x0, H - y0};
    case 270: return {W - y1, x0, W - y0, x1};
    default: return {x0, y0, x1, y1};
  }
}

// Renders srObject (and srMask) of a note; the needed height, or 3. The
// images cover the part of the window rectangle on the page: the text is
// laid out for the whole note, but only that part is drawn.
static int16_t renderNote(Session& s, int16_t idx, uint32_t dc, AnnObject& o) {
  for (int i : {1, 2}) {
    deleteBitmap(o.devObjects[i]);
    o.devObjects[i] = 0;
  }
  o.winRect = imageToWindowRect(s, o.rect);
  o.imagePart = drawnPart(s, o.winRect);
  const ImageFrame f = ImageFrame::of(o.winRect, o.imagePart);
  const int w = f.w, h = f.h;
  if (o.selected & OBJ_COPY) {
    o.devObjects[1] = storeBitmap(selectionCopyImage(w, h, f.x, f.y, f.width, f.height));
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

  // The note unturned, only the part that lands in the frame's part; (px,
  // py) is that part's corner in the whole unturned image.
  const int turn = (s.rotation - r.rotation + 360) % 360;
  const WinRect part = unturnedPart(f, W, H, turn);
  const int px = part.left, py = part.top;
  QImage scratch = newImage(part.right - part.left + 1, part.bottom - part.top + 1);
  const int penWidth = std::max(1, s.scale * r.width / 100);
  QRgb frame = quadToRgb(o.colour), fill = quadToRgb(r.fillColour);
  if (mono) {
    frame = isBlack(o.colour) ? kBlack : kWhite;
    fill = kWhite;
  }
  rectangle(scratch, 10 - px, 10 - py, W - 10 - px, H - 10 - py, Pen{false, penWidth, frame},
            Brush{Brush::Solid, fill, nullptr});
  {
    DrawContext play(&scratch);
    play.setMonochrome(mono);
    play.mapping() = Mapping::noteScale(s.scale, s.aspect);
    play.mapping().setWindowOrgAtDevice(-10, -10);
    play.mapping().viewportOrgX = -px;
    play.mapping().viewportOrgY = -py;
    play.setClip(QRect(QPoint(10 - px, 10 - py), QPoint(W - 11 - px, H - 11 - py)));
    r.metafile->play(play);
  }
  rectangle(scratch, 10 - px, 10 - py, W - 10 - px, H - 10 - py, Pen{false, penWidth, frame}, Brush{});
  if (turn == 0) {
    // The painters leave their paint engine (kilobytes) with the image they
    // drew on: the note keeps a copy without it (a file holds thousands).
    o.devObjects[1] = storeBitmap(checked(scratch.copy()));
  } else {
    const int sw = scratch.width(), sh = scratch.height();
    o.devObjects[1] = storeBitmap(newImage(f.width, f.height));
    const uint32_t src = storeBitmap(std::move(scratch));
    RotateBmp(idx, dc, src, {0, 0, sw - 1, sh - 1}, o.devObjects[1], {0, 0, f.width - 1, f.height - 1}, turn,
              SRCCOPY);
    deleteBitmap(src);
  }
  if (o.opaque) {
    QImage mask = newImage(f.width, f.height);
    mask.fill(kBlack);
    patBlt(mask, 10 - f.x, 10 - f.y, w - 19, h - 19, WHITENESS);
    o.devObjects[2] = storeBitmap(std::move(mask));
  }
  o.winRectValid = 1;
  // The room the text needs is that of the page's own resolution (where
  // the note is burnt in), not of the scale it is shown at.
  const bool sidewaysOnPage = (r.rotation / 90) % 2 != 0;
  const int32_t across = sidewaysOnPage ? o.rect.bottom - o.rect.top : o.rect.right - o.rect.left;
  return int16_t(std::clamp<int32_t>(noteNeededHeight(r, across - 2 * (r.width + r.borderWidth)), 0, 32767));
}

static int16_t drawNote(Session& s, int16_t idx, uint32_t dc, uint32_t object, uint16_t mask, const WinRect& clip) {
  AnnObject* op = lockObject(s, object, "an_DrawPostIt", "!pObj");
  if (!op) return kFail;
  AnnObject& o = *op;
  if (o.viewMode == 1) mask &= ~(4 | 8);
  else if ((mask & 8) && (!o.cacheValid || !o.winRectValid)) mask |= 4;
  const bool moving = o.selected & (OBJ_CREATING | OBJ_MOVING);
  QImage* dst = surfaceOf(dc);
  const ClipBlit blit{s, clip};
  if ((mask & 2) && dst)
    if (QImage* bg = bitmapOf(o.devObjects[3])) blit(*dst, true, bg, o.backPart, SRCCOPY);
  int16_t result = 0;
  if ((mask & 4) && !moving) result = renderNote(s, idx, dc, o);
  if ((mask & 1) && dst) saveBackground(s, o, *dst, clip);
  if ((mask & 8) && dst) {
    if (moving) {
      xorDottedRect(*dst, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom);
    } else if (QImage* img = bitmapOf(o.devObjects[1])) {
      const bool copy = o.selected & OBJ_COPY;
      QImage* m = bitmapOf(o.devObjects[2]);
      if (!copy && o.opaque && m) blit(*dst, true, m, o.imagePart, SRCPAINT);
      const NoteRecord* r = noteOf(o);
      blit(*dst, true, img, o.imagePart, r ? notePaintRop(o, *r, monochromeMode(s)) : SRCINVERT);
    }
  }
  return result;
}

int16_t an_DrawPostIt(int16_t idx, uint32_t dc, uint32_t object, uint16_t mask, const WinRect& clip, uint32_t) {
  Session* s = validSession(idx);
  if (!s) return kFail;
  try {
    return drawNote(*s, idx, dc, object, mask, clip);
  } catch (const std::bad_alloc&) {
    trace("an_DrawPostIt", "image not created");
    s->lastError = ERR_ALLOC;
    return kFail;
  }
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
