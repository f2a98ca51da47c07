// TEMPORARY STUBS, deleted at merge: routines other branches provide (the
// note type, the bitmap rotation). They keep the
// annotation file working meanwhile: a note keeps its exchanged record as
// it came.
#include <QTransform>
#include <map>

#include "model.h"
#include "raster.h"
#include "records.h"
#include "surface.h"
#include <algorithm>

namespace vad32an {

namespace {
std::map<uint32_t, std::vector<uint8_t>>& pendingNotes() {
  static std::map<uint32_t, std::vector<uint8_t>> notes;
  return notes;
}
}  // namespace

__attribute__((weak)) uint32_t addNoteRecord(Session& s, int16_t idx, uint32_t dc,
                                             const _ann_base_record_struct& base, const uint8_t* record,
                                             size_t size) {
  if (base.type != ANN_TYPE_POSTIT || size < 104) return 0;
  const uint32_t h = addAnnotation(s, idx, dc, base, TypeRecord{});
  if (h) pendingNotes()[h].assign(record, record + size);
  return h;
}

__attribute__((weak)) bool getNoteRecord(Session& s, uint32_t object, std::vector<uint8_t>& out) {
  (void)s;
  auto it = pendingNotes().find(object);
  if (it == pendingNotes().end() || !objects().get(object)) return false;
  out = it->second;
  return true;
}

__attribute__((weak)) bool getNoteDefaultRecord(Session& s, std::vector<uint8_t>& out) {
  (void)s;
  out.assign(104, 0);
  out[2] = 1;   // word 0
  out[4] = 1;   // width
  out[6] = 5;   // Border_width
  out[12] = 10; // point size
  out[28] = 400 & 0xFF;
  out[29] = 400 >> 8;
  out[38] = 2;  // quality
  out[39] = 2;  // pitch and family
  std::memcpy(out.data() + 40, "Arial", 5);
  const uint32_t rop = ANN_SRCAND;
  for (int i = 0; i < 4; ++i) out[80 + i] = uint8_t(rop >> (8 * i));
  out.push_back(0);
  return true;
}

__attribute__((weak)) int16_t rotateBmp(Session& s, uint32_t dc, const QImage& src, const WinRect& sr, QImage& dst,
                                        const WinRect& dr, int rotation, uint32_t rop) {
  (void)s;
  (void)dc;
  QImage part = src.copy(sr.left, sr.top, sr.right - sr.left + 1, sr.bottom - sr.top + 1);
  if (rotation) part = part.transformed(QTransform().rotate(rotation));
  part = part.scaled(dr.right - dr.left + 1, dr.bottom - dr.top + 1).convertToFormat(QImage::Format_RGB32);
  return gdi::bitBlt(dst, dr.left, dr.top, part.width(), part.height(), &part, 0, 0, rop) ? 0 : 3;
}

}  // namespace vad32an

// The note editor and the note type's record calls (the note module).
namespace vad32an {

#define PENDING __attribute__((weak))

PENDING int16_t anTextEditor(int16_t, uint32_t, uint32_t, uint16_t) { return kFail; }
PENDING int16_t anSetCaretPosition(int16_t) { return kFail; }

PENDING int16_t updateNoteRecord(Session&, int16_t, uint32_t, uint32_t, const _ann_base_record_struct&,
                                 const uint8_t*, size_t) {
  return kFail;
}
PENDING int16_t setNoteDefaultRecord(Session&, const _ann_base_record_struct&, const uint8_t*, size_t) {
  return kFail;
}

PENDING int32_t noteSelectionSize(Session&) { return -1; }
PENDING int32_t copyNoteSelection(Session&, int16_t, uint32_t, bool) { return -1; }
PENDING int16_t pasteNoteText(Session&, int16_t, uint32_t) { return -1; }

// The note and stamp draw routines and the stamp's deferred flag.
PENDING int16_t an_DrawBitmap(int16_t, uint32_t, uint32_t, uint16_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  return 0;
}
PENDING bool stampIsDeferred(Session&, uint32_t) { return false; }

}  // namespace vad32an

// The selection iterators (the selection core).
#define PENDING_EXPORT extern "C" __attribute__((visibility("default"), weak))

PENDING_EXPORT uint32_t an_GetFirstSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetNextSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetPrevSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetLastSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
