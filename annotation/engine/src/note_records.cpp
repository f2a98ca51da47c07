// The note type's calls over whole exchanged records (the 104-byte record
// with its NUL-terminated text behind it), for the exports, the annotation
// file and the note-text clipboard calls.
#include <cstring>

#include "note.h"
#include "noteedit.h"

namespace vad32an {

namespace {
std::string textBehind(const uint8_t* record, size_t size) {
  // A record of exactly 104 bytes has no text. Beyond that, the text ends at its NUL or at `size`,
  // whichever comes first.
  if (!record || size <= kPostRecordSize) return {};
  const char* p = reinterpret_cast<const char*>(record + kPostRecordSize);
  return std::string(p, strnlen(p, size - kPostRecordSize));
}

void withText(std::vector<uint8_t>& out, const uint8_t* record, const std::string& text) {
  // Earlier contents of `out` are replaced. A text of n bytes gives 104 + n + 1 bytes, the last
  // being the NUL.
  out.assign(record, record + kPostRecordSize);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}
}  // namespace

uint32_t addNoteRecord(Session& s, int16_t idx, uint32_t dc, const _ann_base_record_struct& base,
                       const uint8_t* record, size_t size) {
  if (!record || size < kPostRecordSize) return 0;
  return addPostObj(idx, dc, &base, record, textBehind(record, size).c_str());
}

bool getNoteRecord(Session& s, uint32_t object, std::vector<uint8_t>& out) {
  AnnObject* o = objects().get(object);
  // The record is read straight from the note, through the original for a selection copy. Unlike
  // getPostObj, this takes no property block and leaves the session's cursor where it was.
  NoteRecord* r = o && o->objType == ANN_TYPE_POSTIT ? noteOf(*o) : nullptr;
  if (!r) return false;
  uint8_t rec[kPostRecordSize];
  writePostRecord(*r, rec);
  withText(out, rec, r->text);
  return true;
}

bool getNoteDefaultRecord(Session& s, std::vector<uint8_t>& out) {
  const NoteRecord& d = noteDefault(s);
  uint8_t rec[kPostRecordSize];
  writePostRecord(d, rec);
  withText(out, rec, d.text);
  return true;
}

int16_t updateNoteRecord(Session& s, int16_t idx, uint32_t dc, uint32_t object, const _ann_base_record_struct& base,
                         const uint8_t* record, size_t size) {
  if (!record || size < kPostRecordSize) return kFail;
  // The text passed on is never null, so a bare 104-byte record does not keep the note's old text
  // but empties it.
  return setPostObj(idx, dc, object, &base, record, textBehind(record, size).c_str());
}

int16_t setNoteDefaultRecord(Session& s, const _ann_base_record_struct& base, const uint8_t* record, size_t size) {
  if (!record || size < kPostRecordSize) return kFail;
  // With no index passed in, it is worked out from the session's place in the table.
  return setPostDefaultObj(sessionIndex(s), &base, record, textBehind(record, size).c_str());
}

// The result is -1 when no note is being edited and 0 when nothing is selected.
int32_t noteSelectionSize(Session& s) { return isNoteTextSelected(sessionIndex(s)); }

int32_t copyNoteSelection(Session& s, int16_t idx, uint32_t dc, bool cut) {
  return cut ? cutSelectedNoteText(idx, dc) : copySelectedNoteText(idx, dc);
}

// The two arguments select the overload in noteclip.cpp, so this does not call itself.
int16_t pasteNoteText(Session& s, int16_t idx, uint32_t dc) { return pasteNoteText(idx, dc); }

}  // namespace vad32an
