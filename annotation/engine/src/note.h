// The post-it note (object type 3): its in-memory record, the exchanged
// record, the tool default, the text layout into a memory metafile, and the
// eight routines of an annotation type. Typing into a note is noteedit.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "font.h"
#include "metafile.h"
#include "model.h"

namespace vad32an {

constexpr size_t kPostRecordSize = 104;
// Texts stay within the record's 16-bit counts.
constexpr int kMaxNoteText = 30000;
constexpr uint32_t kNoteKindPlaceholder = 5;

struct NoteRecord {
  uint16_t word0 = 1;
  uint16_t width = 1;
  uint16_t borderWidth = 5;
  uint16_t just = 0;
  int16_t rotation = 0;
  uint16_t overwrite = 0;
  int16_t caret = 0;
  // Results of the last layout.
  int16_t caretLine = 0;
  int16_t lineFirst = 0, lineLast = 0;
  int16_t aboveFirst = -1, aboveLast = -1;
  int16_t belowFirst = -1, belowLast = -1;
  int16_t atLineEnd = 1;
  int16_t caretX = 0;
  int16_t lineHeight = 0;  // tmHeight + tmExternalLeading, unscaled image units
  int16_t selStart = 0, selEnd = 0;
  int16_t capacity = 0;  // bytes the text may fill before the buffer grows
  int16_t pointSize = 10;
  gdi::LogFont font;  // lfHeight in image pixels
  uint32_t textColour = 0;
  uint32_t fillColour = 0x00FFFF00;  // yellow
  uint32_t dwRop = ANN_SRCAND;
  uint32_t kind = 0;
  std::shared_ptr<const gdi::Metafile> metafile;
  std::string text;  // bytes of the note code page, line breaks as byte 10

  int16_t length() const { return int16_t(text.size()); }
};

// The slot index of a session of the table.
int16_t sessionIndex(const Session& s);

// The note record of an object (a selection copy's through its original); null when none.
NoteRecord* noteOf(AnnObject& o);
// The session's note tool default: its factory values, made on first use
// at the resolution the session had when initNoteDefault set its defaults
// (measuring its font loads the font library, which a session that never
// meets a note does without).
NoteRecord& noteDefault(Session& s);
// The default record's line height, measured when first asked.
int16_t noteDefaultLineHeight(Session& s);
void initNoteDefault(Session& s);

// -(point size x resolution / 72), the session's resolution or 204.
int32_t noteFontHeight(const Session& s, int pointSize);

// The exchanged record (104 bytes; lfHeight carries the point size).
void writePostRecord(const NoteRecord& r, uint8_t* out);
// The fields of an exchanged record (text, editing words and metafile untouched).
void readPostRecord(const uint8_t* in, NoteRecord& r);

// The text box in window coordinates of a window rectangle (the note's, or its extents exchanged).
WinRect noteTextBox(const Session& s, const NoteRecord& r, const WinRect& window, bool turned);

// Lays the text out for a text box of boxWidth x boxHeight device pixels:
// records the metafile (unscaled units, origin at the frame's inside
// corner), sets the layout words and the line height, and returns the height
// the note needs in image pixels. Lines are broken by the widths of the
// session's scale and spaced by the page's line height (at every zoom as
// far apart as burnt in); see noteNeededHeight for the page's own measure.
// `mono`: black text on white.
struct NoteLayout {
  std::shared_ptr<gdi::Metafile> metafile;
  int32_t neededHeight = 0;
};
NoteLayout layoutNote(const Session& s, NoteRecord& r, int32_t boxWidth, int32_t boxHeight, bool mono);

// The line height of a note font at the page's own resolution (100 %):
// tmHeight + tmExternalLeading in image pixels; 0 when no font serves it.
int16_t measureLineHeight(const gdi::LogFont& lf);

// The height in image pixels that the text needs at the page's own
// resolution in a text box boxWidth image pixels wide: what a layout at
// 100 % gives, whatever the scale the note is shown at (a layout at another
// scale measures its lines at that scale's font).
int32_t noteNeededHeight(const NoteRecord& r, int32_t boxWidth);

// The eight routines of the type, called through the per-type dispatch.
int16_t an_StartCreatingPostIt(int16_t session, int32_t x, int32_t y, uint32_t object, uint32_t dc);
int16_t an_ContinueCreatingPostIt(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_FinishCreatingPostIt(int16_t session, uint32_t dc, int32_t x, int32_t y);
uint16_t an_IsPostItSelected(int16_t session, int32_t x, int32_t y, uint32_t object, int mode, bool several,
                             bool mark);
// Flags 1 save, 2 erase, 4 render, 8 paint; a render returns the height the text needs.
int16_t an_DrawPostIt(int16_t session, uint32_t dc, uint32_t object, uint16_t mask, const WinRect& clip,
                      uint32_t extra);
// A property block (76 + 104 + text + 4 bytes) in propertyBlocks(), 0 on failure.
uint32_t an_GetPostItProperties(int16_t session, uint32_t object);
// Applies a block (base, record, text at 180); renders and returns the needed height, 3 on failure.
int16_t an_UpdatePostItProperties(int16_t session, uint32_t object, uint32_t block, uint32_t dc);
// Fills a fresh object from a block and a text; 0 or 3.
int16_t an_CreatePostIt(int16_t session, uint32_t dc, uint32_t object, uint32_t block, const char* text);

// The note family's property and default calls behind the exports
// (records are the 104-byte exchanged record; texts zero-terminated bytes).
int16_t getPostObj(int16_t session, uint32_t object, uint8_t* record);
int16_t getPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size);
int16_t setPostObj(int16_t session, uint32_t dc, uint32_t object, const _ann_base_record_struct* base,
                   const uint8_t* record, const char* text);
uint32_t addPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base, const uint8_t* record,
                    const char* text);
int16_t setPostDefaultObj(int16_t session, const _ann_base_record_struct* base, const uint8_t* record,
                          const char* text);
int16_t getPostDefaultObj(int16_t session, _ann_base_record_struct* base, uint8_t* record);
int16_t getPostDefaultStringProperty(int16_t session, char* buffer, int16_t size);

// Whether an empty note is to go when its editing ends (no template field).
bool noteDeletedWhenEmpty(const AnnObject& o);

}  // namespace vad32an
