// The property calls of notes and stamps (get, set, add, the tool defaults):
// the exports over the note and stamp types' own calls.
#include "model.h"
#include "note.h"
#include "stamp.h"

using namespace vad32an;

namespace {
// Passes the note and stamp property calls through to the functions that do the work and hands
// their results back unchanged. Stamp calls go to the stamp functions with their record type as it
// is, while note calls pass through bytes() first, because the note functions take the record as a
// plain byte block. Notes also carry a text apart from the fixed record: the setters take both
// together, but reading a note takes one call for the record and another for the text.
uint8_t* bytes(_ann_post_record_struct* r) { return reinterpret_cast<uint8_t*>(r); }
const uint8_t* bytes(const _ann_post_record_struct* r) { return reinterpret_cast<const uint8_t*>(r); }
}  // namespace

VAD32AN_API int16_t an_GetBmpObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec) {
  return stampGetObj(session, object, rec);
}

VAD32AN_API int16_t an_SetBmpObj(int16_t session, uint32_t dc, uint32_t object,
                                 const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec) {
  return stampSetObj(session, dc, object, base, rec);
}

// Takes no object handle, unlike an_SetBmpObj, and returns the full 32-bit result of stampAddObj
// instead of a 16-bit status.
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

// The callee writes through the byte pointer, so rec must have room for the whole fixed note
// record.
VAD32AN_API int16_t an_GetPostObj(int16_t session, uint32_t object, _ann_post_record_struct* rec) {
  return getPostObj(session, object, bytes(rec));
}

// The size is a signed 16-bit number, so a caller can announce at most 32767 bytes of buffer.
VAD32AN_API int16_t an_GetPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size) {
  return getPostStringProperty(session, object, buffer, size);
}

VAD32AN_API int16_t an_SetPostObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_post_record_struct* rec,
                                  const char* text) {
  return setPostObj(session, dc, object, base, rec ? bytes(rec) : nullptr, text);
}

VAD32AN_API uint32_t an_AddPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_post_record_struct* rec, const char* text) {
  return addPostObj(session, dc, base, rec ? bytes(rec) : nullptr, text);
}

// Defaults belong to the session, so neither an object handle nor a device context is passed.
VAD32AN_API int16_t an_SetPostDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_post_record_struct* rec, const char* text) {
  return setPostDefaultObj(session, base, rec ? bytes(rec) : nullptr, text);
}

VAD32AN_API int16_t an_GetPostDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_post_record_struct* rec) {
  return getPostDefaultObj(session, base, rec ? bytes(rec) : nullptr);
}

VAD32AN_API int16_t an_GetPostDefaultStringProperty(int16_t session, char* buffer, int16_t size) {
  return getPostDefaultStringProperty(session, buffer, size);
}
