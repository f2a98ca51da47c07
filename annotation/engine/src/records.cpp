// Field-by-field codecs of the exchange records and the property blocks.
#include "records.h"

#include <cstring>

#include "bytes.h"
#include "note.h"

namespace vad32an {

// Translates base, environment and type records between in-memory structs and little-endian byte
// images at fixed offsets, and builds the property blocks given to callers. Each writer has a
// reader that uses the same offsets, so a layout change has to be made in both. Rectangles and
// circles go through the shape pair, arrows through the arrow pair. an_GetProperties resolves the
// session, then buildPropertyBlock puts a base image and a type image into one buffer of a shared
// handle table, where it stays until an_FreePropertyList releases the handle.
void writeBase(const _ann_base_record_struct& b, uint8_t* out) {
  std::memset(out, 0, kBaseSize);
  put32(out + 0, b.hObject);
  put16(out + 4, b.type);
  put16(out + 6, b.page);
  put32(out + 8, uint32_t(b.left));
  put32(out + 12, uint32_t(b.top));
  put32(out + 16, uint32_t(b.right));
  put32(out + 20, uint32_t(b.bottom));
  put32(out + 24, b.colour);
  put16(out + 28, b.opaque);
  put16(out + 30, b.viewMode);
  std::memcpy(out + 32, b.field.name, 32);
  put16(out + 64, b.field.number);
  put16(out + 66, b.field.kind);
  put32(out + 68, b.reserved[0]);
  put32(out + 72, b.reserved[1]);
}

_ann_base_record_struct readBase(const uint8_t* in) {
  _ann_base_record_struct b{};
  b.hObject = get32(in + 0);
  b.type = get16(in + 4);
  b.page = get16(in + 6);
  b.left = int32_t(get32(in + 8));
  b.top = int32_t(get32(in + 12));
  b.right = int32_t(get32(in + 16));
  b.bottom = int32_t(get32(in + 20));
  b.colour = get32(in + 24);
  b.opaque = get16(in + 28);
  b.viewMode = get16(in + 30);
  std::memcpy(b.field.name, in + 32, 32);
  b.field.number = get16(in + 64);
  b.field.kind = get16(in + 66);
  b.reserved[0] = get32(in + 68);
  b.reserved[1] = get32(in + 72);
  return b;
}

void writeEnv(const _ann_env_struct& e, uint8_t* out) {
  put32(out + 0, e.hWnd);
  put32(out + 4, e.hBitmap);
  put32(out + 8, e.reserved);
  // Thirteen 16-bit words fill bytes 12 to 37: the last one, i = 12, goes to 12 + 24 = 36 and ends
  // exactly at kEnvSize, 38. readEnv lists the same fields in the same order, so a field moved
  // here has to move there too.
  const int16_t words[13] = {int16_t(e.curPage), e.vScroll,      e.hScroll,     e.clientWidth, e.clientHeight,
                             e.imageWidth,       e.imageHeight,  e.scaledWidth, e.scaledHeight, e.aspect,
                             e.scale,            e.resolution,   e.rotation};
  for (int i = 0; i < 13; ++i) put16(out + 12 + 2 * i, uint16_t(words[i]));
}

_ann_env_struct readEnv(const uint8_t* in) {
  _ann_env_struct e{};
  e.hWnd = get32(in);
  e.hBitmap = get32(in + 4);
  e.reserved = get32(in + 8);
  int16_t* words[13] = {reinterpret_cast<int16_t*>(&e.curPage), &e.vScroll, &e.hScroll, &e.clientWidth,
                        &e.clientHeight, &e.imageWidth, &e.imageHeight, &e.scaledWidth, &e.scaledHeight,
                        &e.aspect, &e.scale, &e.resolution, &e.rotation};
  for (int i = 0; i < 13; ++i) {
    const int16_t v = int16_t(get16(in + 12 + 2 * i));
    std::memcpy(words[i], &v, 2);
  }
  return e;
}

void writeShapeRecord(const TypeRecord& r, uint8_t* out) {
  std::memset(out, 0, kTypeRecordSize);
  // The first word holds the record's own size, 32. Bytes 6 to 7 and 20 to 31 belong to no field
  // and stay zero from the memset.
  put16(out + 0, kTypeRecordSize);
  put16(out + 2, r.width);
  put16(out + 4, r.filled);
  put32(out + 8, r.fillColour);
  put32(out + 12, r.dwRop);
  put32(out + 16, r.reservedWord);
}

// The image must have at least 20 readable bytes, the end of reservedWord; the size word at offset
// 0 is skipped.
TypeRecord readShapeRecord(const uint8_t* in) {
  TypeRecord r;
  r.width = get16(in + 2);
  r.filled = get16(in + 4);
  r.fillColour = get32(in + 8);
  r.dwRop = get32(in + 12);
  r.reservedWord = get32(in + 16);
  return r;
}

// Width sits at offset 4 here but at 2 in the shape image, so an image has to go back through the
// reader of its own family.
void writeArrowRecord(const TypeRecord& r, uint8_t* out) {
  std::memset(out, 0, kTypeRecordSize);
  put16(out + 0, kTypeRecordSize);
  put16(out + 2, r.headType);
  put16(out + 4, r.width);
  put16(out + 6, uint16_t(r.direction));
  // srDirection stays 0 in a record handed out.
  put32(out + 12, r.dwRop);
  put32(out + 16, r.reservedWord);
}

TypeRecord readArrowRecord(const uint8_t* in) {
  TypeRecord r;
  r.headType = get16(in + 2);
  r.width = get16(in + 4);
  r.direction = int16_t(get16(in + 6));
  r.dwRop = get32(in + 12);
  r.reservedWord = get32(in + 16);
  return r;
}

// The struct is read as raw bytes, so its layout must match the offsets in readShapeRecord.
TypeRecord fromRect(const _ann_rect_record_struct& r) {
  return readShapeRecord(reinterpret_cast<const uint8_t*>(&r));
}
TypeRecord fromCirc(const _ann_circ_record_struct& r) {
  return readShapeRecord(reinterpret_cast<const uint8_t*>(&r));
}
TypeRecord fromArow(const _ann_arow_record_struct& r) {
  return readArrowRecord(reinterpret_cast<const uint8_t*>(&r));
}
_ann_rect_record_struct toRect(const TypeRecord& r) {
  _ann_rect_record_struct out;
  writeShapeRecord(r, reinterpret_cast<uint8_t*>(&out));
  return out;
}
_ann_circ_record_struct toCirc(const TypeRecord& r) {
  _ann_circ_record_struct out;
  writeShapeRecord(r, reinterpret_cast<uint8_t*>(&out));
  return out;
}
_ann_arow_record_struct toArow(const TypeRecord& r) {
  _ann_arow_record_struct out;
  writeArrowRecord(r, reinterpret_cast<uint8_t*>(&out));
  return out;
}

// One table, created on the first call, serves all sessions; a handle carries no link to the
// session that asked for it.
HandleTable<std::vector<uint8_t>>& propertyBlocks() {
  static HandleTable<std::vector<uint8_t>> table;
  return table;
}

uint32_t buildPropertyBlock(Session& s, uint32_t object) {
  AnnObject* o = lockObject(s, object, "an_GetProperties", "!pObj");
  if (!o) return 0;
  const int fam = typeFamily(o->objType);
  if (fam == 1) {
    const uint32_t block = an_GetPostItProperties(sessionIndex(s), object);
    // The cursor moves only once a block exists, so a failed call leaves the iteration where it
    // was.
    if (block) s.cursor = object;
    return block;
  }
  if (fam != 0 && fam != 2 && fam != 4) return 0;  // notes and stamps come with their types
  _ann_base_record_struct base{};
  if (getBaseProperties(s, object, base) != 0) return 0;
  const uint32_t h = propertyBlocks().allocate();
  if (!h) {
    s.lastError = ERR_ALLOC;
    return 0;
  }
  std::vector<uint8_t>& b = *propertyBlocks().get(h);
  b.assign(kBaseSize + kTypeRecordSize, 0);
  writeBase(base, b.data());
  if (fam == 4)
    writeArrowRecord(o->rec, b.data() + kBaseSize);
  else
    writeShapeRecord(o->rec, b.data() + kBaseSize);
  // an_GetNextSelectedBase continues from this cursor, so reading an object's properties also
  // repositions the selection walk.
  s.cursor = object;
  return h;
}

}  // namespace vad32an

using namespace vad32an;

VAD32AN_API uint32_t an_GetProperties(int16_t session, uint32_t object) {
  Session* s = validSession(session);
  return s ? buildPropertyBlock(*s, object) : 0;
}

VAD32AN_API int16_t an_FreePropertyList(uint32_t block) { return propertyBlocks().release(block) ? 1 : 0; }
