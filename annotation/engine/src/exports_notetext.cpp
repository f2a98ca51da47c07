// The note-text calls: the size of the selected text of the note being
// edited, and copying, cutting and pasting it through the clipboard.
#include "model.h"
#include "noteedit.h"

using namespace vad32an;

VAD32AN_API int32_t an_IsNoteTextSelected(int16_t session) { return isNoteTextSelected(session); }

VAD32AN_API int32_t an_CopySelectedNoteText(int16_t session, uint32_t dc) {
  return copySelectedNoteText(session, dc);
}

VAD32AN_API int32_t an_CutSelectedNoteText(int16_t session, uint32_t dc) { return cutSelectedNoteText(session, dc); }

VAD32AN_API int16_t an_PasteNoteText(int16_t session, uint32_t dc) { return pasteNoteText(session, dc); }
