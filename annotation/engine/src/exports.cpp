// Object iterators and the property calls of rectangles, circles and arrows.
#include <cstring>

#include "model.h"
#include "records.h"

using namespace vad32an;

// Common end of the iterators. The cursor moves only when an object is really reported, so running
// off either end returns 0 and leaves the cursor on the last object reported. With a null base
// only the handle is returned.
uint32_t vad32an::reportBase(Session& s, uint32_t h, _ann_base_record_struct* base) {
  if (!h) return 0;
  if (base && getBaseProperties(s, h, *base) != 0) return 0;
  s.cursor = h;
  return h;
}

namespace {

uint32_t report(Session& s, uint32_t h, _ann_base_record_struct* base) { return reportBase(s, h, base); }

// A handle that no longer resolves gives 0, which ends the list walks below.
uint32_t nextOf(uint32_t h) {
  const AnnObject* o = objects().get(h);
  return o ? o->next : 0;
}

// The file and the view geometry hold 16-bit coordinates.
bool fits16(const _ann_base_record_struct& b) {
  for (int32_t v : {b.left, b.top, b.right, b.bottom})
    if (v < -32768 || v > 32767) return false;
  return true;
}

// The family numbers passed by the exported calls: 0 for rectangles and their relatives, 2 for
// circles, 4 for arrows. toolOf and readRecord use the same numbers, so a new family must be added
// to all three.
bool familyAccepts(int family, uint16_t type) {
  if (family == 0) return isRectFamily(type);
  if (family == 2) return type == ANN_TYPE_CIRCLE;
  return type == ANN_TYPE_ARROW;
}

Tool toolOf(int family) { return family == 0 ? TOOL_RECT : family == 2 ? TOOL_CIRC : TOOL_AROW; }

// Arrows have a record layout of their own; rectangles and circles share one.
TypeRecord readRecord(int family, const void* rec) {
  const auto* p = static_cast<const uint8_t*>(rec);
  return family == 4 ? readArrowRecord(p) : readShapeRecord(p);
}

// Reads the type record out of a property block built for the object. The output is cleared first
// over kTypeRecordSize bytes, so the caller's buffer must be that large, and it stays zeroed when
// the session, object or family does not fit.
int16_t getObj(int16_t session, uint32_t object, void* out, int family) {
  if (out) std::memset(out, 0, kTypeRecordSize);
  Session* s = validSession(session);
  if (!s || !object || !out) return kFail;
  const uint32_t block = buildPropertyBlock(*s, object);
  if (!block) return kFail;
  // The bytes are copied and the block released at once, so that no later return has to release
  // it.
  std::vector<uint8_t> bytes = *propertyBlocks().get(block);
  propertyBlocks().release(block);
  const _ann_base_record_struct base = readBase(bytes.data());
  if (!familyAccepts(family, base.type)) return kFail;
  std::memcpy(out, bytes.data() + kBaseSize, kTypeRecordSize);
  return 0;
}

// Changes an object starting from its present properties: a null base or rec keeps the present
// values of that half, so either can be set alone.
int16_t setObj(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
               const void* rec, int family) {
  Session* s = validSession(session);
  if (!s) return kFail;
  const uint32_t block = buildPropertyBlock(*s, object);
  if (!block) return kFail;
  std::vector<uint8_t> bytes = *propertyBlocks().get(block);
  propertyBlocks().release(block);
  _ann_base_record_struct b = readBase(bytes.data());
  // The family is checked against the type the object has now, not the one in the caller's base.
  const uint16_t type = b.type;
  if (!familyAccepts(family, type)) return kFail;
  if (base) {
    // Only the caller's base needs the range check. It fails before anything is changed, so an
    // edge at 40000 leaves the object as it was.
    if (!fits16(*base)) return kFail;
    b = *base;
  }
  TypeRecord r = readRecord(family, bytes.data() + kBaseSize);
  if (rec) r = readRecord(family, rec);
  const int16_t result = updateAnnotation(*s, session, dc, object, b, r);
  // The object is looked up again after the update and its page marked dirty whatever the result,
  // provided that the handle still resolves.
  if (AnnObject* o = objects().get(object)) markPageDirty(*s, o->page);
  return result;
}

// Both records are required, since there is no existing object to fill a gap as in setObj. Returns
// the new object's handle, or 0 when the type is of another family or an edge does not fit 16
// bits.
uint32_t addObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base, const void* rec, int family) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return 0;
  if (!familyAccepts(family, base->type) || !fits16(*base)) return 0;
  return addAnnotation(*s, session, dc, *base, readRecord(family, rec));
}

// Stores the properties as the default of the family's tool. One slot serves the whole family, so
// a whiteout default replaces a rectangle default.
int16_t setDefault(int16_t session, const _ann_base_record_struct* base, const void* rec, int family) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  if (!familyAccepts(family, base->type)) return kFail;
  ToolDefault& d = s->defaults[toolOf(family)];
  d.base = *base;
  // A default describes no existing object, so the caller's handle is not kept.
  d.base.hObject = 0;
  d.rec = readRecord(family, rec);
  if (family == 0) {
    // For these types the caller's opaque value is overruled: a whiteout is opaque, a highlight
    // only with a white or black fill. A plain rectangle keeps what was passed.
    if (base->type == ANN_TYPE_WHITEOUT)
      d.base.opaque = 1;
    else if (base->type == ANN_TYPE_HILITE)
      d.base.opaque = (isWhite(d.rec.fillColour) || isBlack(d.rec.fillColour)) ? 1 : 0;
  } else if (family == 4) {
    // An arrow default is opaque only when its colour is white.
    d.base.opaque = isWhite(base->colour) ? 1 : 0;
  }
  return 0;
}

// Gives back the default as stored, so opaque may differ from what was passed to setDefault.
int16_t getDefault(int16_t session, _ann_base_record_struct* base, void* rec, int family) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  const ToolDefault& d = s->defaults[toolOf(family)];
  *base = d.base;
  auto* p = static_cast<uint8_t*>(rec);
  if (family == 4)
    writeArrowRecord(d.rec, p);
  else
    writeShapeRecord(d.rec, p);
  return 0;
}

}  // namespace

VAD32AN_API uint32_t an_GetFirstBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  return s ? report(*s, s->list, base) : 0;
}

// Continues from the object last reported, by whichever iterator. Without a cursor it returns 0
// and does not start at the head.
VAD32AN_API uint32_t an_GetNextBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  if (!s || !s->cursor) return 0;
  return report(*s, nextOf(s->cursor), base);
}

VAD32AN_API uint32_t an_GetLastBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  if (!s) return 0;
  uint32_t last = 0;
  // The list is followed through its next links from the head, so finding the end costs a full
  // walk.
  for (uint32_t h = s->list; h; h = nextOf(h)) last = h;
  return report(*s, last, base);
}

VAD32AN_API uint32_t an_GetPrevBase(int16_t session, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  if (!s || !s->cursor) return 0;
  uint32_t prev = 0;
  // prev trails one step behind: in A, B, C with the cursor on C it stops at B. With the cursor on
  // the first object it stays 0 and the cursor does not move.
  for (uint32_t h = s->list; h && h != s->cursor; h = nextOf(h)) prev = h;
  return report(*s, prev, base);
}

// Also sets the cursor, so an_GetNextBase and an_GetPrevBase go on from the given object.
// Selection copies are refused with ERR_LOCK, as unknown handles are.
VAD32AN_API uint32_t an_GetIndexBase(int16_t session, uint32_t object, _ann_base_record_struct* base) {
  Session* s = validSession(session);
  if (!s) return 0;
  const AnnObject* o = objects().get(object);
  if (!o || (o->selected & OBJ_COPY)) {
    s->lastError = ERR_LOCK;
    return 0;
  }
  return report(*s, object, base);
}

// This call and its two siblings differ only in the family number, which makes getObj refuse an
// object of another kind.
VAD32AN_API int16_t an_GetRectObj(int16_t session, uint32_t object, _ann_rect_record_struct* rec) {
  return getObj(session, object, rec, 0);
}
VAD32AN_API int16_t an_GetCircObj(int16_t session, uint32_t object, _ann_circ_record_struct* rec) {
  return getObj(session, object, rec, 2);
}
VAD32AN_API int16_t an_GetArowObj(int16_t session, uint32_t object, _ann_arow_record_struct* rec) {
  return getObj(session, object, rec, 4);
}

// base or rec may be null to keep that part of the object; this holds for the circle and arrow
// calls too.
VAD32AN_API int16_t an_SetRectObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_rect_record_struct* rec) {
  return setObj(session, dc, object, base, rec, 0);
}
VAD32AN_API int16_t an_SetCircObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_circ_record_struct* rec) {
  return setObj(session, dc, object, base, rec, 2);
}
VAD32AN_API int16_t an_SetArowObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_arow_record_struct* rec) {
  return setObj(session, dc, object, base, rec, 4);
}

VAD32AN_API uint32_t an_AddRectObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_rect_record_struct* rec) {
  return addObj(session, dc, base, rec, 0);
}
VAD32AN_API uint32_t an_AddCircObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_circ_record_struct* rec) {
  return addObj(session, dc, base, rec, 2);
}
VAD32AN_API uint32_t an_AddArowObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_arow_record_struct* rec) {
  return addObj(session, dc, base, rec, 4);
}

// The default setters need both records, and base->type must belong to the call's family.
VAD32AN_API int16_t an_SetRectDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_rect_record_struct* rec) {
  return setDefault(session, base, rec, 0);
}
VAD32AN_API int16_t an_SetCircDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_circ_record_struct* rec) {
  return setDefault(session, base, rec, 2);
}
VAD32AN_API int16_t an_SetArowDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_arow_record_struct* rec) {
  return setDefault(session, base, rec, 4);
}

VAD32AN_API int16_t an_GetRectDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_rect_record_struct* rec) {
  return getDefault(session, base, rec, 0);
}
VAD32AN_API int16_t an_GetCircDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_circ_record_struct* rec) {
  return getDefault(session, base, rec, 2);
}
VAD32AN_API int16_t an_GetArowDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_arow_record_struct* rec) {
  return getDefault(session, base, rec, 4);
}
