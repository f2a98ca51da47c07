// Copy, cut and paste of the edited note's selected text: CF_TEXT's bytes
// with CR LF line ends, handed to the clipboard as UTF-8 text/plain.
#include <algorithm>

#include "font.h"
#include "note.h"
#include "noteedit.h"
#include "w32/text.h"

namespace vad32an {

namespace {
// The note being edited and its record, or null.
NoteRecord* editedRecord(Session* s, bool pressedToo, AnnObject** object = nullptr) {
  if (!s) return nullptr;
  // Only the size query also accepts a note that is pressed; copy, cut and paste need text editing
  // to be under way.
  const bool ok = s->process == ANN_PROCESS_TEXT_EDITING || (pressedToo && s->process == ANN_PROCESS_NOTE_PRESSED);
  if (!ok) return nullptr;
  AnnObject* o = objects().get(s->current);
  if (!o || o->objType != ANN_TYPE_POSTIT) return nullptr;
  if (object) *object = o;
  return noteOf(*o);
}

std::string selectedBytes(const NoteRecord& r) {
  // The two ends may stand in either order and are held within the text. With selStart 8 and
  // selEnd 3, bytes 3 to 7 are taken.
  const int a = std::clamp<int>(std::min(r.selStart, r.selEnd), 0, r.length());
  const int b = std::clamp<int>(std::max(r.selStart, r.selEnd), 0, r.length());
  return r.text.substr(size_t(a), size_t(b - a));
}

std::string withCrLf(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
}  // namespace

int16_t isNoteTextSelected(int16_t session) {
  const NoteRecord* r = editedRecord(validSession(session), true);
  if (!r) return -1;
  if (r->selStart == r->selEnd) return 0;
  const std::string sel = selectedBytes(*r);
  // Each line break counts twice, for the CR that copying adds: "a\nb" gives 3 + 1 = 4, the size
  // copySelectedNoteText reports for the same selection.
  return int16_t(sel.size() + size_t(std::count(sel.begin(), sel.end(), '\n')));
}

int16_t copySelectedNoteText(int16_t session, uint32_t dc) {
  const NoteRecord* r = editedRecord(validSession(session), false);
  if (!r) return -1;
  if (r->selStart == r->selEnd) return 0;
  const std::string text = withCrLf(selectedBytes(*r));
  ClipboardHost* clip = clipboardHost();
  if (!clip) return 0;
  const std::string utf8 = w32::text::utf16ToUtf8(w32::text::toWide(text, gdi::noteCodePage()));
  if (!clip->setText(utf8)) return 0;
  // The count is in bytes of the note's code page with CR LF, not in the UTF-8 bytes handed over.
  return int16_t(text.size());
}

int16_t cutSelectedNoteText(int16_t session, uint32_t dc) {
  const int16_t copied = copySelectedNoteText(session, dc);
  // Text is removed only after the clipboard has taken it, so a failed copy leaves the note as it
  // was.
  if (copied <= 0) return copied;
  Session* s = validSession(session);
  AnnObject* o = nullptr;
  // If the removal is refused, the text is still on the clipboard and its size is returned.
  if (!editedRecord(s, false, &o) || !replaceNoteSelection(*s, *o, {})) return copied;
  markPageDirty(*s, o->page);
  anTextEditor(session, dc, 0, 1);
  return copied;
}

int16_t pasteNoteText(int16_t session, uint32_t dc) {
  Session* s = validSession(session);
  AnnObject* o = nullptr;
  if (!editedRecord(s, false, &o)) return -1;
  ClipboardHost* clip = clipboardHost();
  std::string utf8;
  if (!clip || !clip->getText(utf8)) return -1;
  std::string bytes = w32::text::fromWide(w32::text::utf8ToUtf16(utf8), gdi::noteCodePage());
  // CR LF (and a lone CR) become the note's line break; NULs end nothing here.
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      text += '\n';
      // The LF of a pair is skipped so that it does not make a second break: "a\r\nb" becomes
      // "a\nb".
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      text += c;
    }
  }
  // The text takes the place of the selection. When it is refused, the user hears a beep and the
  // page is not marked as changed.
  if (!replaceNoteSelection(*s, *o, text)) {
    if (CaretHost* c = caretHost()) c->messageBeep(MB_ICONASTERISK);
    return -1;
  }
  markPageDirty(*s, o->page);
  anTextEditor(session, dc, 0, 1);
  return 0;
}

}  // namespace vad32an
