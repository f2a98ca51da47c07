// The note's records, its tool default and its property calls.
#include "note.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "noteedit.h"
#include "records.h"
#include "surface.h"

namespace vad32an {

namespace {
// A property block is laid out as base record, exchanged record, then text. With the 76 and 104
// bytes given in note.h, the text starts at 180, and a block shorter than that cannot hold a whole
// record.
constexpr size_t kTextOffset = kBaseSize + kPostRecordSize;

// Room for a text: its length plus `spare`, never less than before.
void reserveText(NoteRecord& r, size_t spare) {
  // A negative capacity counts as 0. A 10-byte text with a spare of 11 gives at least 21, and a
  // longer earlier capacity is kept. A text of kMaxNoteText bytes plus the spare of 9 or 11 still
  // fits an int16_t.
  r.capacity = int16_t(std::max<size_t>(size_t(std::max<int16_t>(r.capacity, 0)), r.text.size() + spare));
}

// The text of a block: up to its NUL, within the block.
std::string blockText(const std::vector<uint8_t>& b) {
  // A block that ends where the text would start has an empty text. The length passed to strnlen
  // below keeps the scan inside the block even when no NUL follows.
  if (b.size() <= kTextOffset) return {};
  const auto* p = reinterpret_cast<const char*>(b.data() + kTextOffset);
  return std::string(p, strnlen(p, b.size() - kTextOffset));
}

std::vector<uint8_t> makeBlock(const _ann_base_record_struct& base, const NoteRecord& r, std::string_view text) {
  // The four extra bytes stay zero and end the text, so blockText finds its NUL. A 5-byte text
  // makes a block of 180 + 5 + 4 = 189 bytes.
  std::vector<uint8_t> b(kTextOffset + text.size() + 4, 0);
  writeBase(base, b.data());
  // writePostRecord takes its counts from the record's own text, but the caller's text may differ
  // from it, as when setPostObj brings a new one. The copy makes both counts agree with the text
  // stored behind the record.
  NoteRecord copy = r;
  copy.text = std::string(text);
  writePostRecord(copy, b.data() + kBaseSize);
  std::memcpy(b.data() + kTextOffset, text.data(), text.size());
  return b;
}

uint32_t storeBlock(Session& s, std::vector<uint8_t> bytes) {
  // The handle returned belongs to the caller, who must release it. Handle 0 means that no block
  // was made, and lastError then says why.
  const uint32_t h = propertyBlocks().allocate();
  if (!h) {
    s.lastError = ERR_ALLOC;
    return 0;
  }
  *propertyBlocks().get(h) = std::move(bytes);
  return h;
}

// Face name without trailing blanks.
void stripFaceName(gdi::LogFont& lf) {
  // The last byte is forced to NUL first, so the name is terminated whatever the record carried.
  // An empty name starts the loop at -1 and is left alone.
  lf.lfFaceName[31] = 0;
  for (int i = int(strnlen(lf.lfFaceName, 32)) - 1; i >= 0 && lf.lfFaceName[i] == ' '; --i) lf.lfFaceName[i] = 0;
}

// Null passes because it means that no text was given. The scan stops at 30001 bytes, enough to
// tell that a text is too long without reading to its end.
bool textFits(const char* text) { return !text || strnlen(text, kMaxNoteText + 1) <= size_t(kMaxNoteText); }
}  // namespace

// The index is a pointer difference, so `s` must be an element of the session table itself, not a
// copy of a session.
int16_t sessionIndex(const Session& s) { return int16_t(&s - &sessionAt(0)); }

NoteRecord* noteOf(AnnObject& o) {
  // The copy's own note pointer is ignored. The result is null when the original's handle no
  // longer resolves, so callers must test it.
  if (o.selected & OBJ_COPY) {
    AnnObject* orig = objects().get(o.original);
    return orig ? orig->note.get() : nullptr;
  }
  return o.note.get();
}

namespace {
// A negative height asks GDI for the character height rather than the cell height. 10 points at
// 204 dpi give MulDiv(10, 204, 72) = 28, so -28; a resolution of 0 counts as 204.
int32_t fontHeightAt(int resolution, int pointSize) { return -gdi::MulDiv(pointSize, resolution ? resolution : 204, 72); }
}  // namespace

int32_t noteFontHeight(const Session& s, int pointSize) { return fontHeightAt(s.resolution, pointSize); }

void initNoteDefault(Session& s) {
  s.noteDefault.reset();
  // The resolution is kept because noteDefault builds its record later, on first use, when the
  // session's own resolution may already be another.
  s.noteDefaultResolution = s.resolution;
  _ann_base_record_struct& b = s.defaults[TOOL_POST].base;
  b = {};
  b.type = ANN_TYPE_POSTIT;
  b.colour = 0;
  b.opaque = 1;
  b.viewMode = 0;
}

NoteRecord& noteDefault(Session& s) {
  // Dropping the record in initNoteDefault is what makes the factory values come back here. The
  // reference returned is to the session's own record, so writing through it changes the default.
  if (!s.noteDefault) {
    auto r = std::make_shared<NoteRecord>();
    gdi::LogFont& f = r->font;
    std::strcpy(f.lfFaceName, "Arial");
    f.lfWeight = 400;
    f.lfQuality = 2;
    f.lfPitchAndFamily = 2;
    f.lfHeight = fontHeightAt(s.noteDefaultResolution, r->pointSize);
    s.noteDefault = std::move(r);
  }
  return *s.noteDefault;
}

int16_t noteDefaultLineHeight(Session& s) {
  // Measured when a note is first made: asking the tool's properties (every
  // view does as it opens) loads no font.
  NoteRecord& d = noteDefault(s);
  // Zero means not measured yet, which is why setPostDefaultObj stores 0 after changing the font.
  // If no font serves it, the measure gives 0 too and is tried again at the next call.
  if (!d.lineHeight) d.lineHeight = measureLineHeight(d.font);
  return d.lineHeight;
}

void writePostRecord(const NoteRecord& r, uint8_t* out) {
  // `out` must have room for all 104 bytes. Those that no field below fills, 10 to 11 and 92 to
  // 103, go out as zero.
  std::memset(out, 0, kPostRecordSize);
  // This size counts the 104-byte record, the text and the four zero bytes makeBlock puts behind
  // it: a 20-byte text gives 128. The count at 86 is the text alone.
  put16(out + 0, uint16_t(108 + r.text.size()));
  put16(out + 2, r.word0);
  put16(out + 4, r.width);
  put16(out + 6, r.borderWidth);
  put16(out + 8, r.just);
  // The font is copied so that its pixel height can be swapped for the point size, which does not
  // depend on a resolution, without touching the live note.
  gdi::LogFont f = r.font;
  f.lfHeight = r.pointSize;
  gdi::writeLogFont(f, out + 12);
  put32(out + 72, r.textColour);
  put32(out + 76, r.fillColour);
  put32(out + 80, r.dwRop);
  put16(out + 84, uint16_t(r.rotation));
  put16(out + 86, uint16_t(r.text.size()));
  put32(out + 88, r.kind);
}

void readPostRecord(const uint8_t* in, NoteRecord& r) {
  r.word0 = get16(in + 2);
  r.width = get16(in + 4);
  r.borderWidth = get16(in + 6);
  r.just = get16(in + 8);
  r.font = gdi::readLogFont(in + 12);
  // After this the font's lfHeight still holds the point size, not pixels. Whoever keeps the
  // record for drawing must convert it, as applyBlock and setPostDefaultObj do; writing the record
  // out again needs no conversion.
  r.pointSize = int16_t(r.font.lfHeight);
  r.textColour = get32(in + 72);
  r.fillColour = get32(in + 76);
  r.dwRop = get32(in + 80);
  r.rotation = int16_t(get16(in + 84));
  r.kind = get32(in + 88);
}

bool noteDeletedWhenEmpty(const AnnObject& o) { return o.field.number == 0; }

uint32_t an_GetPostItProperties(int16_t session, uint32_t object) {
  Session* s = validSession(session);
  if (!s) return 0;
  AnnObject* o = lockObject(*s, object, "an_GetPostItProperties", "!pObj");
  if (!o) return 0;
  // For a selection copy the record and text come from its original, while the base properties are
  // asked for the handle passed in.
  NoteRecord* r = noteOf(*o);
  if (!r) {
    trace("an_GetPostItProperties", "!pPostIt");
    s->lastError = ERR_LOCK;
    return 0;
  }
  _ann_base_record_struct base{};
  if (getBaseProperties(*s, object, base) != 0) return 0;
  return storeBlock(*s, makeBlock(base, *r, r->text));
}

// Fields of a block into a record, and the derived font height and line height.
static void applyBlock(Session& s, AnnObject& o, NoteRecord& r, const std::vector<uint8_t>& b,
                       const std::string& text, size_t spare) {
  // Only these four base fields are applied. Rectangle and page are left alone, so an update does
  // not move a note; an_CreatePostIt takes them from the base itself.
  const _ann_base_record_struct base = readBase(b.data());
  o.colour = base.colour;
  o.opaque = base.opaque;
  o.viewMode = base.viewMode;
  o.field = base.field;
  readPostRecord(b.data() + kBaseSize, r);
  stripFaceName(r.font);
  // The height must be turned into pixels, and the face name trimmed, before the font is measured
  // on the next line.
  r.font.lfHeight = noteFontHeight(s, r.pointSize);
  r.lineHeight = measureLineHeight(r.font);
  r.text = text;
  // The limits come from length(), so the new text has to be in place first. A caret at 12 in a
  // text cut to 5 bytes moves to 5.
  if (r.caret > r.length()) r.caret = r.length();
  r.selStart = std::min(r.selStart, r.length());
  r.selEnd = std::min(r.selEnd, r.length());
  reserveText(r, spare);
  o.cacheValid = o.winRectValid = 0;
}

int16_t an_UpdatePostItProperties(int16_t session, uint32_t object, uint32_t block, uint32_t dc) {
  Session* s = validSession(session);
  if (!s) return kFail;
  AnnObject* o = lockObject(*s, object, "an_UpdatePostItProperties", "!pObj");
  const std::vector<uint8_t>* b = propertyBlocks().get(block);
  if (!o || !b || b->size() < kTextOffset) return kFail;
  if (!o->note) o->note = std::make_shared<NoteRecord>();
  const std::string text = blockText(*b);
  if (text.size() > size_t(kMaxNoteText)) return kFail;
  applyBlock(*s, *o, *o->note, *b, text, 11);
  // Mask 4 renders without painting, and the result is the height the text needs. Since kFail
  // comes back through the same value, callers test for it before they use the height.
  return an_DrawPostIt(session, dc, object, 4, o->winRect, 0);
}

int16_t an_CreatePostIt(int16_t session, uint32_t dc, uint32_t object, uint32_t block, const char* text) {
  Session* s = validSession(session);
  if (!s) return kFail;
  AnnObject* o = lockObject(*s, object, "an_CreatePostIt", "!pObj");
  const std::vector<uint8_t>* b = propertyBlocks().get(block);
  if (!o || !b || b->size() < kTextOffset) return kFail;
  if (!textFits(text)) return kFail;
  const uint16_t tool = s->toolType;
  const _ann_base_record_struct base = readBase(b->data());
  o->objType = ANN_TYPE_POSTIT;
  o->page = base.page;
  o->selected = 0;
  o->rect = normalised({base.left, base.top, base.right, base.bottom});
  o->winRect = imageToWindowRect(*s, o->rect);
  o->note = std::make_shared<NoteRecord>();
  // A text passed in wins over the one in the block; null falls back to the block's. The record
  // must exist before this call, and the object's rectangle is already set.
  applyBlock(*s, *o, *o->note, *b, text ? std::string(text) : blockText(*b), 9);
  NoteRecord& r = *o->note;
  r.caret = r.selStart = r.selEnd = 0;
  s->toolType = tool;
  return 0;
}

// The common part of setting a note's properties: erase, apply, grow, repaint.
static int16_t updateNote(Session& s, int16_t idx, uint32_t dc, uint32_t object, uint32_t block) {
  AnnObject* o = lockObject(s, object, "an_UpdateAnnotation", "!pObj");
  const std::vector<uint8_t>* b = propertyBlocks().get(block);
  if (!o || !b) return kFail;
  const _ann_base_record_struct base = readBase(b->data());
  // The block must name this very object and its type. A base handed to setPostObj therefore has
  // to carry the note's handle in hObject, or the call ends here with nothing changed.
  if (base.hObject != object || base.type != o->objType) {
    s.lastError = ERR_MISMATCH;
    return kFail;
  }
  // The old extent is taken before the block is applied, because afterwards the place to erase
  // could no longer be told.
  const WinRect area = objectWindowRect(s, *o);
  paintArea(s, idx, dc, area, 2, 0);
  const int16_t needed = an_UpdatePostItProperties(idx, object, block, dc);
  if (needed == kFail && !o->note) return kFail;
  o = objects().get(object);
  // The extent is tested along the note's own vertical; it grows along it in
  // select mode and along the page's in draw mode.
  const int own = o->note->rotation;
  const int rotation = inSelectMode(s) ? own : s.rotation;
  if (needed > 0 && needed != kFail && growNote(s, *o, needed, rotation, own)) {
    // In select mode the selection copy has rectangles of its own, which must follow the grown
    // note.
    if (AnnObject* c = objects().get(copyOf(s, object)); c && inSelectMode(s)) {
      c->rect = o->rect;
      c->winRect = o->winRect;
      c->cacheValid = c->winRectValid = 0;
    }
  }
  o->cacheValid = o->winRectValid = 0;
  const WinRect now = objectWindowRect(s, *o);
  // The repaint covers the old and the new extent together, so nothing of the old look remains
  // where the note no longer reaches.
  const WinRect both{std::min(area.left, now.left), std::min(area.top, now.top), std::max(area.right, now.right),
                     std::max(area.bottom, now.bottom)};
  paintArea(s, idx, dc, both, 9, 0);
  // The note being edited: its editor over the new look, the keys back to the view.
  if (s.process == ANN_PROCESS_TEXT_EDITING && s.current == object) {
    anTextEditor(idx, dc, 0, 1);
    if (ViewHost* view = viewHost(); view && s.window && view->isWindow(s.window)) view->setFocus(s.window);
  }
  markPageDirty(s, o->page);
  if (s.process == ANN_PROCESS_CREATED || s.process == ANN_PROCESS_PROPERTIES) s.process = ANN_PROCESS_IDLE;
  return needed;
}

int16_t getPostObj(int16_t session, uint32_t object, uint8_t* record) {
  // The record is cleared before any check, so a failed call leaves zeros in it.
  if (record) std::memset(record, 0, kPostRecordSize);
  Session* s = validSession(session);
  if (!s || !object || !record) return kFail;
  const AnnObject* o = objects().get(object);
  if (!o || o->objType != ANN_TYPE_POSTIT) return kFail;
  const uint32_t block = an_GetPostItProperties(session, object);
  if (!block) return kFail;
  std::memcpy(record, propertyBlocks().get(block)->data() + kBaseSize, kPostRecordSize);
  propertyBlocks().release(block);
  // The session's cursor moves only when the call succeeds.
  s->cursor = object;
  return 0;
}

static int16_t copyText(const std::string& text, char* buffer, int16_t size) {
  // One byte is held back for the NUL, which the callers have already set by clearing the buffer;
  // `size` must be at least 1. "Hello" into 4 bytes gives "Hel" and returns 3.
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  return int16_t(n);
}

int16_t getPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size) {
  if (size < 1 || !buffer) return 0;
  std::memset(buffer, 0, size_t(size));
  Session* s = validSession(session);
  if (!s || !object) return kFail;
  AnnObject* o = objects().get(object);
  if (!o || o->objType != ANN_TYPE_POSTIT) return 0;
  NoteRecord* r = noteOf(*o);
  return r ? copyText(r->text, buffer, size) : 0;
}

int16_t setPostObj(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
                   const uint8_t* record, const char* text) {
  Session* s = validSession(session);
  if (!s) return kFail;
  AnnObject* o = objects().get(object);
  // Selection copies are refused here, though the reading calls accept them.
  if (!o || o->objType != ANN_TYPE_POSTIT || (o->selected & OBJ_COPY) || !o->note) return kFail;
  if (!textFits(text)) return kFail;
  // With nothing to change, the call succeeds without a repaint.
  if (!base && !record && (!text || o->note->text == text)) return 0;
  const uint32_t block = an_GetPostItProperties(session, object);
  if (!block) return kFail;
  std::vector<uint8_t> bytes = *propertyBlocks().get(block);
  propertyBlocks().release(block);
  _ann_base_record_struct b = readBase(bytes.data());
  if (base) b = *base;
  // Whatever the caller leaves out keeps its present value. The merge is done on copies, so the
  // live note stays untouched until updateNote applies the finished block.
  NoteRecord fields = *o->note;
  if (record) readPostRecord(record, fields);
  const std::string t = text ? std::string(text) : blockText(bytes);
  const uint32_t applied = storeBlock(*s, makeBlock(b, fields, t));
  if (!applied) return kFail;
  const int16_t result = updateNote(*s, session, dc, object, applied);
  propertyBlocks().release(applied);
  return result;
}

uint32_t addPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base, const uint8_t* record,
                    const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !record || base->type != ANN_TYPE_POSTIT || !textFits(text)) return 0;
  if (base->field.number != 0) s->templateField = 1;
  NoteRecord fields;
  readPostRecord(record, fields);
  const std::string t = text ? std::string(text) : std::string();
  const uint32_t block = storeBlock(*s, makeBlock(*base, fields, t));
  if (!block) return 0;
  const uint32_t h = createObject(*s);
  // Both the block and the new object are released on failure. The object joins the list only
  // after it is filled, so no half-made note can be met there.
  if (!h || an_CreatePostIt(session, dc, h, block, t.c_str()) != 0) {
    propertyBlocks().release(block);
    if (h) objects().release(h);
    return 0;
  }
  propertyBlocks().release(block);
  addToList(*s, h, s->list);
  destroySelectedList(*s, session, dc, 0);
  s->current = 0;
  AnnObject* o = objects().get(h);
  o->winRect = imageToWindowRect(*s, o->rect);
  o->winRectValid = 1;
  // This first render only measures the text against the rectangle given.
  const int16_t needed = an_DrawPostIt(session, dc, h, 4, o->winRect, 1);
  // While the session is reading, the growth is queued in notesToGrow. Otherwise the note grows at
  // once and is rendered again, since its box has changed.
  if (needed > 0 && needed != kFail && s->reading) {
    s->notesToGrow.push_back({h, needed});
  } else if (needed > 0 && needed != kFail && growNote(*s, *o, needed, s->rotation)) {
    an_DrawPostIt(session, dc, h, 4, o->winRect, 1);
  }
  const WinRect vis = visibleArea(*s);
  if (o->page == s->curPage && rectsMeet(o->winRect, vis)) drawObject(session, dc, h, 9, intersection(o->winRect, vis), 0);
  markPageDirty(*s, base->page);
  return h;
}

int16_t setPostDefaultObj(int16_t session, const _ann_base_record_struct* base, const uint8_t* record,
                          const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !record || base->type != ANN_TYPE_POSTIT || !textFits(text)) return kFail;
  NoteRecord& d = noteDefault(*s);
  s->defaults[TOOL_POST].base = *base;
  // The default stands for no object, so a handle in the caller's base is not kept.
  s->defaults[TOOL_POST].base.hObject = 0;
  readPostRecord(record, d);
  stripFaceName(d.font);
  // The height follows the session's present resolution here, not the one initNoteDefault stored.
  d.font.lfHeight = noteFontHeight(*s, d.pointSize);
  d.lineHeight = 0;  // measured for the next note made
  d.text = text ? std::string(text) : std::string();
  return 0;
}

int16_t getPostDefaultObj(int16_t session, _ann_base_record_struct* base, uint8_t* record) {
  Session* s = validSession(session);
  if (!s || !base || !record) return kFail;
  // The default is built now if nothing has set it yet. The text is not returned here, but its
  // length stands in the record at 86, which tells a caller how large a buffer
  // getPostDefaultStringProperty needs.
  const NoteRecord& d = noteDefault(*s);
  *base = s->defaults[TOOL_POST].base;
  writePostRecord(d, record);
  return 0;
}

int16_t getPostDefaultStringProperty(int16_t session, char* buffer, int16_t size) {
  if (size < 1 || !buffer) return 0;
  std::memset(buffer, 0, size_t(size));
  Session* s = validSession(session);
  if (!s) return kFail;
  return copyText(noteDefault(*s).text, buffer, size);
}

}  // namespace vad32an
