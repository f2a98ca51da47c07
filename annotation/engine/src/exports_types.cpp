// The property calls of notes and stamps: get, set, add and the tool
// defaults. Stamps are the stamp type's own calls; notes travel as
// exchanged records (the 104-byte record with its text behind it) to and
// from the note type.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "records.h"
#include "stamp.h"

using namespace vad32an;

namespace {

constexpr size_t kPostSize = sizeof(_ann_post_record_struct);
constexpr size_t kMaxNoteText = 30000;  // 16-bit capacity and size words

bool textFits(const char* text) { return !text || strnlen(text, kMaxNoteText + 1) <= kMaxNoteText; }

// The text behind a note record, up to its terminator.
std::string textOf(const std::vector<uint8_t>& record) {
  if (record.size() <= kPostSize) return {};
  const char* p = reinterpret_cast<const char*>(record.data() + kPostSize);
  return std::string(p, strnlen(p, record.size() - kPostSize));
}

// A note record with its text; the size word is 108 + the text's length.
std::vector<uint8_t> noteRecord(const uint8_t* rec, const std::string& text) {
  std::vector<uint8_t> out(rec, rec + kPostSize);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  const uint16_t size = static_cast<uint16_t>(108 + text.size());
  out[0] = uint8_t(size);
  out[1] = uint8_t(size >> 8);
  return out;
}

// Copies a text like the string property calls: cleared buffer, at most
// size - 1 bytes, terminated; the length in the buffer.
int16_t copyText(const std::string& text, char* buffer, int16_t size) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  return static_cast<int16_t>(n);
}

bool isNote(const AnnObject* o) { return o && o->objType == ANN_TYPE_POSTIT && !(o->selected & OBJ_COPY); }

}  // namespace

VAD32AN_API int16_t an_GetBmpObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec) {
  return stampGetObj(session, object, rec);
}

VAD32AN_API int16_t an_SetBmpObj(int16_t session, uint32_t dc, uint32_t object,
                                 const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec) {
  return stampSetObj(session, dc, object, base, rec);
}

VAD32AN_API uint32_t an_AddBmpObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                  const _ann_bmp_record_struct* rec) {
  return stampAddObj(session, dc, base, rec);
}

VAD32AN_API int16_t an_SetBmpDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                        const _ann_bmp_record_struct* rec) {
  return stampSetDefault(session, base, rec);
}

VAD32AN_API int16_t an_GetBmpDefaultObj(int16_t session, _ann_base_record_struct* base,
                                        _ann_bmp_record_struct* rec) {
  return stampGetDefault(session, base, rec);
}

VAD32AN_API int16_t an_GetPostObj(int16_t session, uint32_t object, _ann_post_record_struct* rec) {
  if (rec) std::memset(rec, 0, sizeof *rec);
  Session* s = validSession(session);
  if (!s || !object || !rec) return kFail;
  std::vector<uint8_t> record;
  if (!isNote(objects().get(object)) || !getNoteRecord(*s, object, record) || record.size() < kPostSize)
    return kFail;
  std::memcpy(rec, record.data(), kPostSize);
  s->cursor = object;
  return 0;
}

VAD32AN_API int16_t an_GetPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  Session* s = validSession(session);
  if (!s || !object) return kFail;
  std::vector<uint8_t> record;
  if (!isNote(objects().get(object)) || !getNoteRecord(*s, object, record)) return 0;
  return copyText(textOf(record), buffer, size);
}

VAD32AN_API int16_t an_SetPostObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_post_record_struct* rec,
                                  const char* text) {
  Session* s = validSession(session);
  if (!s || !object || !textFits(text)) return kFail;
  std::vector<uint8_t> current;
  if (!isNote(objects().get(object)) || !getNoteRecord(*s, object, current) || current.size() < kPostSize)
    return kFail;
  const std::string oldText = textOf(current);
  if (!base && !rec && text && oldText == text) return 0;
  _ann_base_record_struct b{};
  if (base) {
    b = *base;
  } else if (getBaseProperties(*s, object, b) != 0) {
    return kFail;
  }
  const uint8_t* recBytes = rec ? reinterpret_cast<const uint8_t*>(rec) : current.data();
  const std::vector<uint8_t> record = noteRecord(recBytes, text ? std::string(text) : oldText);
  const int16_t r = updateNoteRecord(*s, session, dc, object, b, record.data(), record.size());
  if (AnnObject* o = objects().get(object)) markPageDirty(*s, o->page);
  if (s->process == ANN_PROCESS_CREATED || s->process == ANN_PROCESS_PROPERTIES) s->process = ANN_PROCESS_IDLE;
  return r;
}

VAD32AN_API uint32_t an_AddPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_post_record_struct* rec, const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != ANN_TYPE_POSTIT || !textFits(text)) return 0;
  const std::vector<uint8_t> record = noteRecord(reinterpret_cast<const uint8_t*>(rec), text ? text : "");
  const uint32_t h = addNoteRecord(*s, session, dc, *base, record.data(), record.size());
  markPageDirty(*s, base->page);
  return h;
}

VAD32AN_API int16_t an_SetPostDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_post_record_struct* rec, const char* text) {
  Session* s = validSession(session);
  if (!s || !base || !rec || base->type != ANN_TYPE_POSTIT || !textFits(text)) return kFail;
  const std::vector<uint8_t> record = noteRecord(reinterpret_cast<const uint8_t*>(rec), text ? text : "");
  return setNoteDefaultRecord(*s, *base, record.data(), record.size());
}

VAD32AN_API int16_t an_GetPostDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_post_record_struct* rec) {
  if (base) std::memset(base, 0, sizeof *base);
  if (rec) std::memset(rec, 0, sizeof *rec);
  Session* s = validSession(session);
  if (!s || !base || !rec) return kFail;
  std::vector<uint8_t> record;
  if (!getNoteDefaultRecord(*s, record) || record.size() < kPostSize) return kFail;
  *base = s->defaults[TOOL_POST].base;
  std::memcpy(rec, record.data(), kPostSize);
  return 0;
}

VAD32AN_API int16_t an_GetPostDefaultStringProperty(int16_t session, char* buffer, int16_t size) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  Session* s = validSession(session);
  if (!s) return kFail;
  std::vector<uint8_t> record;
  if (!getNoteDefaultRecord(*s, record)) return 0;
  return copyText(textOf(record), buffer, size);
}
