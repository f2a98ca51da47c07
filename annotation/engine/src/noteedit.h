// Typing into a post-it note: the key tables, the caret, the selection and
// the quick repaint of the note being edited (the session's current object
// in processes 6 and 7).
#pragma once

#include <cstdint>
#include <string_view>

#include "model.h"

namespace vad32an {

// Virtual keys the editor knows.
enum : int { VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
             VK_INSERT = 0x2D, VK_DELETE = 0x2E };

// One key: a character (virtualKey 0; a Unicode code point, stored as its
// byte of the note code page, or refused with a beep) or a virtual key;
// code 0 with virtualKey set only refreshes. kEditorShift added to a
// nonzero virtualKey says VK_LSHIFT or VK_RSHIFT is held (the key state of
// the event). 0, or 3 outside processes 6 and 7 (last error 4) or on a
// failed lock.
constexpr uint16_t kEditorShift = 0x0100;
int16_t anTextEditor(int16_t session, uint32_t dc, uint32_t key, uint16_t virtualKey);
// Creates, places and shows (or hides) the view window's caret; 0 or 3.
int16_t anSetCaretPosition(int16_t session);
// Index of the character under a client point in the edited note (-1 on failure).
int16_t anGetCaretPos(int16_t session, uint32_t dc, int32_t x, int32_t y);
// Moves the selection's end and the caret to the point, and refreshes.
int16_t anUpdatePostItSelection(int16_t session, uint32_t dc, int32_t x, int32_t y);
// A click on an existing note of the current page starts editing it
// (process 7); nonzero when a note was hit.
int16_t anIsExistingPostItHit(int16_t session, uint32_t dc, int32_t x, int32_t y);
// Begins editing the session's current object, which must be a note.
int16_t anStartTextEditing(int16_t session);
// Ends editing (process 6 only): an empty note that is no template field
// goes; `rect` (window coordinates) or null as the redraw says.
int16_t anFinishTextEditing(int16_t session, uint32_t dc, const WinRect* rect);

// Replaces the edited note's selection by bytes (line breaks as byte 10),
// growing the text buffer; false when the text would pass its cap.
bool replaceNoteSelection(Session& s, AnnObject& note, std::string_view bytes);

// The note text calls of the exports (note texts on the clipboard as
// text/plain with CR LF).
int16_t isNoteTextSelected(int16_t session);
int16_t copySelectedNoteText(int16_t session, uint32_t dc);
int16_t cutSelectedNoteText(int16_t session, uint32_t dc);
int16_t pasteNoteText(int16_t session, uint32_t dc);

}  // namespace vad32an
