// Notes as whole exchanged records (the 104-byte record with its
// NUL-terminated text behind it), the form in which the annotation file
// reads and writes them, over the note type's property calls.
#include <cstring>

#include "model.h"
#include "note.h"

namespace vad32an {

namespace {
void appendText(std::vector<uint8_t>& out, const std::vector<char>& text) {
  out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(std::strlen(text.data())));
  out.push_back(0);
}
}  // namespace

uint32_t addNoteRecord(Session& s, int16_t index, uint32_t dc, const _ann_base_record_struct& base,
                       const uint8_t* record, size_t size) {
  if (!record || size < kPostRecordSize) return 0;
  const char* text = reinterpret_cast<const char*>(record + kPostRecordSize);
  const std::string t(text, strnlen(text, size - kPostRecordSize));
  (void)s;
  return addPostObj(index, dc, &base, record, t.c_str());
}

bool getNoteRecord(Session& s, uint32_t object, std::vector<uint8_t>& out) {
  const int16_t index = sessionIndex(s);
  out.assign(kPostRecordSize, 0);
  if (getPostObj(index, object, out.data()) != 0) return false;
  std::vector<char> text(kMaxNoteText + 1, 0);
  getPostStringProperty(index, object, text.data(), static_cast<int16_t>(text.size()));
  appendText(out, text);
  return true;
}

bool getNoteDefaultRecord(Session& s, std::vector<uint8_t>& out) {
  const int16_t index = sessionIndex(s);
  _ann_base_record_struct base{};
  out.assign(kPostRecordSize, 0);
  if (getPostDefaultObj(index, &base, out.data()) != 0) return false;
  std::vector<char> text(kMaxNoteText + 1, 0);
  getPostDefaultStringProperty(index, text.data(), static_cast<int16_t>(text.size()));
  appendText(out, text);
  return true;
}

}  // namespace vad32an
