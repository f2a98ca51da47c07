// The property calls of notes and stamps: get, set, add and the tool
// defaults, over property blocks that the note and stamp modules read and
// build. A note's block carries its text after the record.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "records.h"

using namespace vad32an;

namespace {

constexpr size_t kPostSize = sizeof(_ann_post_record_struct);
constexpr size_t kBmpSize = sizeof(_ann_bmp_record_struct);
constexpr size_t kMaxNoteText = 30000;  // 16-bit capacity and size words

// The object's property block as bytes, or empty (bad object, no block).
std::vector<uint8_t> blockOf(Session& s, uint32_t object) {
  const uint32_t h = buildPropertyBlock(s, object);
  if (!h) return {};
  std::vector<uint8_t> bytes = *propertyBlocks().get(h);
  propertyBlocks().release(h);
  return bytes;
}

uint16_t typeOf(const std::vector<uint8_t>& block) {
  return block.size() >= kBaseSize ? readBase(block.data()).type : 0;
}

// The note text of a block (after base and record), up to its terminator.
std::string textOf(const std::vector<uint8_t>& block) {
  if (block.size() <= kBaseSize + kPostSize) return {};
  const char* p = reinterpret_cast<const char*>(block.data() + kBaseSize + kPostSize);
  return std::string(p, strnlen(p, block.size() - kBaseSize - kPostSize));
}

void putSize(std::vector<uint8_t>& block, uint16_t size) {
  block[kBaseSize] = uint8_t(size);
  block[kBaseSize + 1] = uint8_t(size >> 8);
}

// Base, record and (for notes) the text with its terminator.
std::vector<uint8_t> makeBlock(const _ann_base_record_struct& base, const void* rec, size_t recSize,
                               const std::string* text) {
  std::vector<uint8_t> b(kBaseSize + recSize, 0);
  writeBase(base, b.data());
  std::memcpy(b.data() + kBaseSize, rec, recSize);
  if (text) {
    b.insert(b.end(), text->begin(), text->end());
    b.push_back(0);
    putSize(b, static_cast<uint16_t>(108 + text->size()));
  } else {
    putSize(b, static_cast<uint16_t>(recSize));
  }
  return b;
}

// Copies a text like the string property calls: cleared buffer, at most
// size - 1 bytes, terminated; the length in the buffer.
int16_t copyText(const std::string& text, char* buffer, int16_t size) {
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  return static_cast<int16_t>(n);
}

int16_t getRecord(int16_t session, uint32_t object, void* out, size_t size, uint16_t type) {
  if (out) std::memset(out, 0, size);
  Session* s = validSession(session);
  if (!s || !object || !out) return kFail;
  const std::vector<uint8_t> block = blockOf(*s, object);
  if (typeOf(block) != type || block.size() < kBaseSize + size) return kFail;
  std::memcpy(out, block.data() + kBaseSize, size);
  return 0;
}

bool textFits(const char* text) { return !text || strnlen(text, kMaxNoteText + 1) <= kMaxNoteText; }

void propertiesApplied(Session& s, uint32_t object) {
  if (AnnObject* o = objects().get(object)) markPageDirty(s, o->page);
  if (s.process == ANN_PROCESS_CREATED || s.process == ANN_PROCESS_PROPERTIES) s.process = ANN_PROCESS_IDLE;
}

int16_t setRecord(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
                  const void* rec, size_t recSize, uint16_t type, const char* text) {
  Session* s = validSession(session);
  if (!s || !object || !textFits(text)) return kFail;
  std::vector<uint8_t> block = blockOf(*s, object);
  if (typeOf(block) != type || block.size() < kBaseSize + recSize) return kFail;
  const bool note = type == ANN_TYPE_POSTIT;
  const std::string current = note ? textOf(block) : std::string();
  if (note && !base && !rec && text && current == text) return 0;
  const _ann_base_record_struct b = base ? *base : readBase(block.data());
  std::vector<uint8_t> recBytes(block.begin() + kBaseSize, block.begin() + kBaseSize + recSize);
  if (rec) std::memcpy(recBytes.data(), rec, recSize);
  const std::string newText = text ? std::string(text) : current;
  block = makeBlock(b, recBytes.data(), recSize, note ? &newText : nullptr);
  const int16_t r = updateAnnotationBlock(*s, session, dc, object, block);
  propertiesApplied(*s, object);
  return r;
}

uint32_t addRecord(int16_t session, uint32_t dc, const _ann_base_record_struct* base, const void* rec,
                   size_t recSize, uint16_t type, const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != type || !textFits(text)) return 0;
  const std::string t = text ? text : "";
  const uint32_t h =
      addAnnotationBlock(*s, session, dc, makeBlock(*base, rec, recSize, type == ANN_TYPE_POSTIT ? &t : nullptr));
  markPageDirty(*s, base->page);
  return h;
}

}  // namespace

VAD32AN_API int16_t an_GetBmpObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec) {
  return getRecord(session, object, rec, kBmpSize, ANN_TYPE_BITMAP);
}

VAD32AN_API int16_t an_GetPostObj(int16_t session, uint32_t object, _ann_post_record_struct* rec) {
  return getRecord(session, object, rec, kPostSize, ANN_TYPE_POSTIT);
}

VAD32AN_API int16_t an_GetPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  Session* s = validSession(session);
  if (!s || !object) return kFail;
  const std::vector<uint8_t> block = blockOf(*s, object);
  if (typeOf(block) != ANN_TYPE_POSTIT) return 0;
  return copyText(textOf(block), buffer, size);
}

VAD32AN_API int16_t an_SetBmpObj(int16_t session, uint32_t dc, uint32_t object,
                                 const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec) {
  return setRecord(session, dc, object, base, rec, kBmpSize, ANN_TYPE_BITMAP, nullptr);
}

VAD32AN_API int16_t an_SetPostObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_post_record_struct* rec,
                                  const char* text) {
  return setRecord(session, dc, object, base, rec, kPostSize, ANN_TYPE_POSTIT, text);
}

VAD32AN_API uint32_t an_AddBmpObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                  const _ann_bmp_record_struct* rec) {
  return addRecord(session, dc, base, rec, kBmpSize, ANN_TYPE_BITMAP, nullptr);
}

VAD32AN_API uint32_t an_AddPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_post_record_struct* rec, const char* text) {
  return addRecord(session, dc, base, rec, kPostSize, ANN_TYPE_POSTIT, text);
}

VAD32AN_API int16_t an_SetBmpDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                        const _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != ANN_TYPE_BITMAP) return kFail;
  return setBmpDefault(*s, *base, *rec);
}

VAD32AN_API int16_t an_SetPostDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_post_record_struct* rec, const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != ANN_TYPE_POSTIT || !textFits(text)) return kFail;
  return setPostDefault(*s, *base, *rec, text);
}

VAD32AN_API int16_t an_GetBmpDefaultObj(int16_t session, _ann_base_record_struct* base,
                                        _ann_bmp_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  *base = {};
  *rec = {};
  return getBmpDefault(*s, *base, *rec);
}

VAD32AN_API int16_t an_GetPostDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_post_record_struct* rec) {
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  *base = {};
  *rec = {};
  std::string text;
  return getPostDefault(*s, *base, *rec, text);
}

VAD32AN_API int16_t an_GetPostDefaultStringProperty(int16_t session, char* buffer, int16_t size) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  Session* s = validSession(session);
  if (!s) return kFail;
  _ann_base_record_struct base{};
  _ann_post_record_struct rec{};
  std::string text;
  if (getPostDefault(*s, base, rec, text) != 0) return 0;
  return copyText(text, buffer, size);
}
