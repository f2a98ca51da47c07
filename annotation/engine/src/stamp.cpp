// The bitmap (stamp) type: records, references, creation gestures, hit test
// and the property calls.
#include "stamp.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "records.h"

namespace vad32an {

namespace {
// Handles bitmap stamps from the byte record through the creation gesture to the property calls.
// Records come in through stampFromBytes and go out through stampToBytes; in between, the
// reference text is kept apart from its page number. A gesture runs start, continue, finish, and
// keeps the object's rectangle in window coordinates until finish converts it to image
// coordinates. The property calls move base and stamp record as one byte block, held in a shared
// table under a handle that has to be released. Stamps share the hit test of the other shapes.
long decimalOrZero(const std::string& s) {
  long v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars accepts a minus sign but not a plus, so the plus is skipped by hand.
  if (b != e && *b == '+') ++b;
  // Reading stops at the first character that is not a digit, so "12ab" gives 12. Empty text, text
  // without a leading number and a number too large for long leave v at 0.
  std::from_chars(b, e, v);
  return v;
}
}  // namespace

BitmapRecord stampFactoryDefault() {
  BitmapRecord r;
  r.fitMode = 2;
  r.dwRop = ANN_SRCAND;
  return r;
}

// The factory record is built once and shared by all sessions without a default of their own.
// Callers copy it before changing anything.
const BitmapRecord& stampDefault(const Session& s) {
  static const BitmapRecord factory = stampFactoryDefault();
  return s.bmpDefault ? *s.bmpDefault : factory;
}

// The number of semicolons decides whether a page is present: "a.tif;3" is page 3 of a.tif, and
// "a.dat;100;50;3" is page 3 of the reference "a.dat;100;50". Two semicolons are offset and length
// without a page, so that text stays whole with page 0.
void splitStampReference(const std::string& text, std::string& reference, int16_t& page) {
  const size_t semis = size_t(std::count(text.begin(), text.end(), ';'));
  reference = text;
  page = 0;
  long p = 0;
  if (semis == 1) {
    const size_t cut = text.find(';');
    reference = text.substr(0, cut);
    p = decimalOrZero(text.substr(cut + 1));
  } else if (semis == 3) {
    const size_t cut = text.rfind(';');
    reference = text.substr(0, cut);
    p = decimalOrZero(text.substr(cut + 1));
  }
  // Clamping before the cast keeps a large number from wrapping to a negative page: 40000 becomes
  // 32767.
  page = int16_t(std::clamp<long>(p, 0, 32767));
}

// Takes a reference whose page has already been split off: "a.dat;100;50" gives name a.dat, offset
// 100 and length 50. Missing parts stay 0.
void splitEmbeddedReference(const std::string& reference, std::string& name, uint32_t& offset,
                            uint32_t& length) {
  const size_t a = reference.find(';');
  name = reference.substr(0, a);
  offset = length = 0;
  if (a == std::string::npos) return;
  const size_t b = reference.find(';', a + 1);
  offset = uint32_t(decimalOrZero(reference.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1)));
  if (b != std::string::npos) length = uint32_t(decimalOrZero(reference.substr(b + 1)));
}

bool stampFromBytes(const uint8_t* in, BitmapRecord& r) {
  // The terminator is looked for before any field is written, so a refused record leaves the
  // output as it was. It also bounds the text read that follows.
  const void* nul = std::memchr(in + 12, 0, kReferenceField);
  if (!nul) return false;  // a reference too long for its field is refused, never cut
  r.srcHeight = get16(in + 2);
  r.srcWidth = get16(in + 4);
  r.rotation = int16_t(get16(in + 6));
  r.fitMode = get16(in + 8);
  r.tempImage = get16(in + 10);
  splitStampReference(reinterpret_cast<const char*>(in + 12), r.reference, r.page);
  r.dwRop = get32(in + 268);
  std::memcpy(r.extra, in + 272, 80);
  // The byte record has no place for this flag, so a freshly read stamp starts with it cleared.
  r.placeholder = 0;
  return true;
}

void stampToBytes(const BitmapRecord& r, uint8_t* out) {
  // Zeroing first provides the terminator and leaves no stale bytes behind the reference.
  std::memset(out, 0, kBmpRecordSize);
  put16(out + 0, kBmpRecordSize);
  put16(out + 2, r.srcHeight);
  put16(out + 4, r.srcWidth);
  put16(out + 6, uint16_t(r.rotation));
  put16(out + 8, r.fitMode);
  put16(out + 10, r.tempImage);
  std::string text = r.reference;
  // A page of 0 is left out, so the text splits into the same parts when it is read back.
  if (r.page > 0) text += ";" + std::to_string(r.page);
  std::memcpy(out + 12, text.data(), std::min(text.size(), kReferenceField - 1));
  put32(out + 268, r.dwRop);
  std::memcpy(out + 272, r.extra, 80);
}

// Deletes the image file when the owning stamp goes away, and only if the record marks it as
// temporary. A selection copy returns early, so that dropping a selection leaves the file in place
// for the original.
void stampReleased(const AnnObject& o) {
  if (!o.bmp || !o.bmp->tempImage || (o.selected & OBJ_COPY)) return;
  std::string name;
  uint32_t offset, length;
  splitEmbeddedReference(o.bmp->reference, name, offset, length);
  // Only a file of the stamp's own: never bytes inside another file.
  if (!name.empty() && name[0] != '&' && offset == 0) std::remove(name.c_str());
}

bool stampIsDeferred(const AnnObject& o) {
  return o.objType == ANN_TYPE_BITMAP && o.bmp && o.bmp->placeholder != 0;
}

// ---- creation gestures --------------------------------------------------------

namespace {
// The 10-pixel page margin: 10 <= coordinate + scroll <= scaled size - 10.
int32_t clampMargin(int32_t v, int32_t scroll, int32_t scaled) {
  // The upper limit is applied first, so the lower one wins on a page too small for both margins.
  // With scroll 100 and scaled size 500, a value of 450 becomes 390, since 390 + 100 is 490.
  if (v + scroll > scaled - 10) v = scaled - 10 - scroll;
  if (v + scroll < 10) v = 10 - scroll;
  return v;
}

void minimumSize(const Session& s, WinRect& r) {
  // Both edges count as part of the box, so adding 9 to one edge gives the minimum of 10.
  if (r.right - r.left + 1 < 10) {
    if (r.right > s.scaledWidth / 2)
      r.left = r.right - 9;
    else
      r.right = r.left + 9;
  }
  // Both ways the box grows towards the page centre.
  if (r.bottom - r.top + 1 < 10) {
    if (r.top < s.scaledHeight / 2)
      r.bottom = r.top + 9;
    else
      r.top = r.bottom - 9;
  }
}
}  // namespace

// Fills a new object from the session's defaults with an empty rectangle at the clamped point. It
// does not set current, yet the two later steps find the object there, so the caller must store
// it.
int16_t stampStartCreating(Session& s, int32_t x, int32_t y, uint32_t object) {
  AnnObject* o = lockObject(s, object, "an_StartCreatingBitmap", "!pObj");
  if (!o) return kFail;
  s.process = ANN_PROCESS_CREATING;
  const ToolDefault& d = s.defaults[TOOL_BMP];
  x = clampMargin(x, s.hScroll, s.scaledWidth);
  y = clampMargin(y, s.vScroll, s.scaledHeight);
  o->objType = ANN_TYPE_BITMAP;
  o->colour = d.base.colour;
  o->opaque = d.base.opaque;
  o->viewMode = d.base.viewMode;
  o->field = d.base.field;
  // The object gets its own copy, so setting its rotation or reference does not change the
  // default.
  o->bmp = std::make_shared<BitmapRecord>(stampDefault(s));
  o->bmp->placeholder = 0;
  o->bmp->rotation = s.rotation;
  o->page = s.curPage;
  o->rect = {x, y, x, y};
  o->selected = OBJ_CREATING;
  o->next = o->nextSelected = 0;
  return 0;
}

int16_t stampContinueCreating(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  AnnObject* o = lockObject(s, s.current, "an_ContinueCreatingBitmap", "!pObj");
  if (!o) return kFail;
  // Drawn with the old rectangle before the corner moves and again with the new one after it; the
  // first call needs the rectangle still unchanged.
  drawObject(idx, dc, s.current, 8, o->rect, 0);
  // The object is looked up again, so the pointer from before the drawing call is not relied on.
  o = objects().get(s.current);
  o->rect.right = clampMargin(x, s.hScroll, s.scaledWidth);
  o->rect.bottom = clampMargin(y, s.vScroll, s.scaledHeight);
  drawObject(idx, dc, s.current, 8, o->rect, 0);
  return 0;
}

// Draws once with the last rectangle, then fixes the final corner and turns the frame into a
// finished object with idle state and no selection flags.
int16_t stampFinishCreating(Session& s, int16_t idx, uint32_t dc, int32_t x, int32_t y) {
  AnnObject* o = lockObject(s, s.current, "an_FinishCreatingBitmap", "!pObj");
  if (!o) return kFail;
  drawObject(idx, dc, s.current, 8, o->rect, 0);
  o = objects().get(s.current);
  o->rect.right = clampMargin(x, s.hScroll, s.scaledWidth);
  o->rect.bottom = clampMargin(y, s.vScroll, s.scaledHeight);
  s.process = ANN_PROCESS_IDLE;
  o->selected = 0;
  // Dragging up or left leaves the edges swapped, so they are put in order before the conversion.
  // Scroll is added because the gesture's points are relative to the visible area.
  WinRect w = normalised(o->rect);
  w = {w.left + s.hScroll, w.top + s.vScroll, w.right + s.hScroll, w.bottom + s.vScroll};
  WinRect img = windowToImageRect(s, w);
  minimumSize(s, img);
  o->rect = img;
  // Derived from the enlarged image rectangle, so both rectangles describe the same box.
  o->winRect = imageToWindowRect(s, img);
  return 2;  // no drawing: the caller sets the new stamp's properties first
}

uint16_t stampHitTest(Session& s, int32_t x, int32_t y, uint32_t object, int mode, bool several, bool mark) {
  return hitTestObject(s, x, y, object, mode, several, mark);
}

// ---- properties ---------------------------------------------------------------

uint32_t stampGetProperties(Session& s, uint32_t object) {
  AnnObject* o = lockObject(s, object, "an_GetBitmapProperties", "!pObj");
  if (!o || o->objType != ANN_TYPE_BITMAP || !o->bmp) return 0;
  // Zeroed because getBaseProperties leaves the reserved words untouched.
  _ann_base_record_struct base{};
  if (getBaseProperties(s, object, base) != 0) return 0;
  const uint32_t h = propertyBlocks().allocate();
  if (!h) {
    s.lastError = ERR_ALLOC;
    return 0;
  }
  std::vector<uint8_t>& b = *propertyBlocks().get(h);
  b.assign(kBaseSize + kBmpRecordSize, 0);
  writeBase(base, b.data());
  stampToBytes(*o->bmp, b.data() + kBaseSize);
  s.cursor = object;
  return h;
}

// Compares each field with the stored one to decide what has to be rebuilt: "both" drops the cache
// and the window rectangle, "win" only the rectangle. Type and page of the block are not applied.
int16_t stampUpdateProperties(Session& s, uint32_t object, const uint8_t* block) {
  AnnObject* o = lockObject(s, object, "an_UpdateBitmapProperties", "!pObj");
  if (!o || !o->bmp || !block) return kFail;
  const _ann_base_record_struct b = readBase(block);
  const uint8_t* in = block + kBaseSize;
  BitmapRecord& r = *o->bmp;
  bool both = false, win = false;
  o->colour = b.colour;
  if (b.opaque != o->opaque) win = true;
  o->opaque = b.opaque;
  if (b.viewMode != o->viewMode) both = true;
  o->viewMode = b.viewMode;
  const WinRect nr = normalised({b.left, b.top, b.right, b.bottom});
  if (!(nr == o->rect)) {
    // A stamp that only moves keeps its cache, as its size is the same; its window rectangle is
    // recomputed at once.
    const bool sameSize = nr.right - nr.left == o->rect.right - o->rect.left &&
                          nr.bottom - nr.top == o->rect.bottom - o->rect.top;
    o->rect = nr;
    o->winRect = imageToWindowRect(s, nr);
    if (!sameSize) both = true;
  }
  const char* text = reinterpret_cast<const char*>(in + 12);
  if (!std::memchr(text, 0, kReferenceField)) return kFail;
  const std::string t(text);
  const size_t semis = size_t(std::count(t.begin(), t.end(), ';'));
  // Starts from the stored values, so text with two or more semicolons leaves reference and page
  // as they are.
  std::string ref = r.reference;
  int16_t page = r.page;
  if (semis == 0) {
    ref = t;
    page = 0;
  } else if (semis == 1) {
    const size_t cut = t.find(';');
    ref = t.substr(0, cut);
    page = int16_t(std::clamp<long>(decimalOrZero(t.substr(cut + 1)), 0, 32767));
  }
  if (ref != r.reference || page != r.page) both = true;
  r.reference = ref;
  r.page = page;
  const uint16_t h = get16(in + 2), w = get16(in + 4), temp = get16(in + 10);
  if (h != r.srcHeight || w != r.srcWidth || temp != r.tempImage) both = true;
  r.srcHeight = h;
  r.srcWidth = w;
  r.tempImage = temp;
  const uint16_t fit = get16(in + 8);
  const int16_t rot = int16_t(get16(in + 6));
  if (fit != r.fitMode || rot != r.rotation) win = true;
  r.fitMode = fit;
  r.rotation = rot;
  r.dwRop = get32(in + 268);
  if (std::memcmp(&b.field, &o->field, sizeof b.field) != 0 || std::memcmp(r.extra, in + 272, 80) != 0) both = true;
  o->field = b.field;
  std::memcpy(r.extra, in + 272, 80);
  if (both) o->cacheValid = o->winRectValid = 0;
  if (win) o->winRectValid = 0;
  return 0;
}

int16_t stampCreate(Session& s, int16_t idx, uint32_t dc, uint32_t object, const uint8_t* block) {
  AnnObject* o = lockObject(s, object, "an_CreateBitmap", "!pObj");
  if (!o || !block) return kFail;
  const _ann_base_record_struct b = readBase(block);
  auto rec = std::make_shared<BitmapRecord>();
  // Parsed before the object is touched, so a refused record leaves the object unchanged.
  if (!stampFromBytes(block + kBaseSize, *rec)) return kFail;
  o->objType = ANN_TYPE_BITMAP;
  o->page = b.page;
  o->selected = 0;
  o->cacheValid = o->winRectValid = 0;
  o->rect = normalised({b.left, b.top, b.right, b.bottom});
  o->winRect = imageToWindowRect(s, o->rect);
  o->colour = b.colour;
  o->opaque = b.opaque;
  o->viewMode = b.viewMode;
  o->field = b.field;
  // The raster operation is held twice, in the general type record and in the stamp record, and
  // both have to agree.
  o->rec.dwRop = rec->dwRop;
  o->bmp = std::move(rec);
  (void)idx;
  (void)dc;
  return 0;
}

// ---- the Bmp calls ------------------------------------------------------------

namespace {
// Coordinates are held in 32 bits but accepted only within the signed 16-bit range: 32767 passes,
// 32768 does not.
bool fits16(const _ann_base_record_struct& b) {
  for (int32_t v : {b.left, b.top, b.right, b.bottom})
    if (v < -32768 || v > 32767) return false;
  return true;
}
}  // namespace

int16_t stampGetObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec) {
  // Cleared before any check, so a failed call leaves zeros instead of old contents.
  if (rec) std::memset(rec, 0, sizeof *rec);
  Session* s = validSession(session);
  if (!s || !object || !rec) return kFail;
  const uint32_t block = stampGetProperties(*s, object);
  if (!block) return kFail;
  // Copies only the stamp part, which starts behind the base record, and must do so before the
  // block is released.
  std::memcpy(rec, propertyBlocks().get(block)->data() + kBaseSize, kBmpRecordSize);
  propertyBlocks().release(block);
  return 0;
}

// Either record may be null, which keeps that half as it is: the current properties are read as
// bytes and the given halves are laid over them. A null base with a new record changes the image
// but not the position.
int16_t stampSetObj(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
                    const _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s) return kFail;
  const uint32_t block = stampGetProperties(*s, object);
  if (!block) return kFail;
  // A copy is taken so the block can be released right away, which spares the later failure
  // returns from doing it.
  std::vector<uint8_t> bytes = *propertyBlocks().get(block);
  propertyBlocks().release(block);
  if (base) {
    if (!fits16(*base) || base->type != ANN_TYPE_BITMAP) return kFail;
    _ann_base_record_struct b = *base;
    b.hObject = object;
    writeBase(b, bytes.data());
  }
  if (rec) {
    if (!std::memchr(rec->reference, 0, kReferenceField)) return kFail;
    std::memcpy(bytes.data() + kBaseSize, rec, kBmpRecordSize);
  }
  // The size word is written low byte first and replaces whatever the caller put there.
  bytes[kBaseSize] = uint8_t(kBmpRecordSize);
  bytes[kBaseSize + 1] = uint8_t(kBmpRecordSize >> 8);
  const _ann_base_record_struct b = readBase(bytes.data());
  AnnObject* o = objects().get(object);
  TypeRecord tr = o->rec;
  tr.dwRop = get32(bytes.data() + kBaseSize + 268);
  // Kept because the general update overwrites these fields before the callback runs; without the
  // old values the comparison there would find no difference.
  const AnnObject before = *o;
  const uint8_t* block2 = bytes.data();
  const int16_t result = updateAnnotation(*s, session, dc, object, b, tr, [&](AnnObject& obj) {
    // The generic update replaced the base fields and cleared both caches;
    // the stamp compares field by field and clears only what changed.
    obj.colour = before.colour;
    obj.opaque = before.opaque;
    obj.viewMode = before.viewMode;
    obj.field = before.field;
    obj.cacheValid = before.cacheValid;
    obj.winRectValid = before.winRectValid;
    stampUpdateProperties(*s, object, block2);
  });
  // The page is read after the update, so the mark goes to the page the object is on now.
  if (AnnObject* obj = objects().get(object)) markPageDirty(*s, obj->page);
  return result;
}

// Both records are required here, since there is no existing object to take the other half from.
// Returns 0 for a wrong type, coordinates outside 16 bits or a reference without terminator, all
// checked before anything is added.
uint32_t stampAddObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                     const _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return 0;
  if (base->type != ANN_TYPE_BITMAP || !fits16(*base)) return 0;
  auto r = std::make_shared<BitmapRecord>();
  if (!stampFromBytes(reinterpret_cast<const uint8_t*>(rec), *r)) return 0;
  TypeRecord tr;
  tr.dwRop = r->dwRop;
  return addAnnotation(*s, session, dc, *base, tr, [&](AnnObject& o) {
    o.opaque = base->opaque;
    o.bmp = r;
  });
}

int16_t stampSetDefault(int16_t session, const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != ANN_TYPE_BITMAP) return kFail;
  auto r = std::make_shared<BitmapRecord>();
  // Parsed into a new record first, so a refused one leaves the previous default in force.
  if (!stampFromBytes(reinterpret_cast<const uint8_t*>(rec), *r)) return kFail;
  s->defaults[TOOL_BMP].base = *base;
  // A default belongs to no object, so the handle from the caller's record is not kept.
  s->defaults[TOOL_BMP].base.hObject = 0;
  s->bmpDefault = std::move(r);
  return 0;
}

int16_t stampGetDefault(int16_t session, _ann_base_record_struct* base, _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  *base = s->defaults[TOOL_BMP].base;
  // Gives the factory record when the session has set no default.
  stampToBytes(stampDefault(*s), reinterpret_cast<uint8_t*>(rec));
  return 0;
}

}  // namespace vad32an
