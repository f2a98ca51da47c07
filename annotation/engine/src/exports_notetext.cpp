// The note-text calls: the size of the selected text of the note being
// edited, and copying, cutting and pasting it through the clipboard.
#include "model.h"

using namespace vad32an;

namespace {
// The session while a note's text is edited, else null.
Session* editing(int16_t session, bool pressedToo) {
  Session* s = validSession(session);
  if (!s) return nullptr;
  if (s->process == ANN_PROCESS_TEXT_EDITING) return s;
  if (pressedToo && s->process == ANN_PROCESS_NOTE_PRESSED) return s;
  return nullptr;
}
}  // namespace

VAD32AN_API int32_t an_IsNoteTextSelected(int16_t session) {
  Session* s = editing(session, true);
  return s ? noteSelectionSize(*s) : -1;
}

VAD32AN_API int32_t an_CopySelectedNoteText(int16_t session, uint32_t dc) {
  Session* s = editing(session, false);
  return s ? copyNoteSelection(*s, session, dc, false) : -1;
}

VAD32AN_API int32_t an_CutSelectedNoteText(int16_t session, uint32_t dc) {
  Session* s = editing(session, false);
  return s ? copyNoteSelection(*s, session, dc, true) : -1;
}

VAD32AN_API int16_t an_PasteNoteText(int16_t session, uint32_t dc) {
  Session* s = editing(session, false);
  if (!s || !s->current) return -1;
  return pasteNoteText(*s, session, dc);
}
