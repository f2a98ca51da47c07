// The note editor: key tables, caret, beeps, growth, ending and the
// clipboard calls.
#include "notefixture.h"

using namespace vad32an;
using namespace vad32an_test;

namespace {
// These reach the editor as character codes, not virtual keys: the table below sends them with
// virt 0.
constexpr uint32_t kBS = 8, kTab = 9, kEnter = 13;
}

// One key sequence from a starting text and caret: the resulting text,
// caret, selection and beeps.
TEST_F(NoteTest, KeyTables) {
  struct Step {
    uint32_t key;
    // Goes into bit 0 of the flags word: 1 when key holds a virtual-key code, 0 when it holds a
    // character. Codes overlap between the two sets, so key alone is not enough.
    int virt;
    bool shift;
  };
  struct Case {
    const char* name;
    std::string text;
    // A byte index into text. The selection starts empty at the same index, so a case that needs a
    // selection must build it with shifted keys first.
    int16_t caret;
    bool overwrite;
    std::vector<Step> keys;
    std::string want;
    // The selection ends differ only while something is selected: Shift+End from 0 in "ab\ncd"
    // puts the caret at 2 and selects 0 to 2.
    int16_t wantCaret, wantSelStart, wantSelEnd;
    std::vector<uint32_t> beeps;
  } cases[] = {
      {"typing inserts", "ac", 1, false, {{'b', 0, false}}, "abc", 2, 2, 2, {}},
      {"overwrite replaces", "abc", 0, true, {{'X', 0, false}}, "Xbc", 1, 1, 1, {}},
      {"overwrite inserts before a line break", "ab\ncd", 2, true, {{'X', 0, false}}, "abX\ncd", 3, 3, 3, {}},
      {"overwrite inserts at the end", "ab", 2, true, {{'X', 0, false}}, "abX", 3, 3, 3, {}},
      {"enter stores one byte 10", "ab", 1, false, {{kEnter, 0, false}}, "a\nb", 2, 2, 2, {}},
      {"tab is ignored", "ab", 1, false, {{kTab, 0, false}}, "ab", 1, 1, 1, {}},
      {"backspace", "abc", 2, false, {{kBS, 0, false}}, "ac", 1, 1, 1, {}},
      {"backspace at the start beeps", "abc", 0, false, {{kBS, 0, false}}, "abc", 0, 0, 0, {MB_ICONASTERISK}},
      {"delete", "abc", 1, false, {{VK_DELETE, 1, false}}, "ac", 1, 1, 1, {}},
      {"delete at the end beeps", "abc", 3, false, {{VK_DELETE, 1, false}}, "abc", 3, 3, 3, {MB_ICONASTERISK}},
      {"left at the start beeps", "abc", 0, false, {{VK_LEFT, 1, false}}, "abc", 0, 0, 0, {MB_ICONASTERISK}},
      {"right at the end beeps", "abc", 3, false, {{VK_RIGHT, 1, false}}, "abc", 3, 3, 3, {MB_ICONASTERISK}},
      {"left over a line break", "ab\ncd", 3, false, {{VK_LEFT, 1, false}}, "ab\ncd", 2, 2, 2, {}},
      {"up on the first line: the exclamation", "ab\ncd", 1, false, {{VK_UP, 1, false}}, "ab\ncd", 1, 1, 1,
       {MB_ICONEXCLAMATION}},
      {"down without a line below beeps", "ab\ncd", 4, false, {{VK_DOWN, 1, false}}, "ab\ncd", 4, 4, 4,
       {MB_ICONASTERISK}},
      {"up keeps the column", "abcd\nxy", 6, false, {{VK_UP, 1, false}}, "abcd\nxy", 1, 1, 1, {}},
      {"down stops at the line's end", "abcd\nxy", 3, false, {{VK_DOWN, 1, false}}, "abcd\nxy", 7, 7, 7, {}},
      {"home and end", "ab\ncd", 4, false, {{VK_HOME, 1, false}}, "ab\ncd", 3, 3, 3, {}},
      {"end stops before the line break", "ab\ncd", 0, false, {{VK_END, 1, false}}, "ab\ncd", 2, 2, 2, {}},
      {"shift+end selects to the line's end", "ab\ncd", 0, false, {{VK_END, 1, true}}, "ab\ncd", 2, 0, 2, {}},
      {"end alone collapses", "ab\ncd", 0, false, {{VK_END, 1, true}, {VK_HOME, 1, false}, {VK_END, 1, false}},
       "ab\ncd", 2, 2, 2, {}},
      {"typing replaces the selection", "abcd", 0, false, {{VK_RIGHT, 1, true}, {VK_RIGHT, 1, true}, {'X', 0, false}},
       "Xcd", 1, 1, 1, {}},
      {"backspace deletes the selection", "abcd", 3, false, {{VK_LEFT, 1, true}, {VK_LEFT, 1, true}, {kBS, 0, false}},
       "ad", 1, 1, 1, {}},
      {"insert toggles overwrite", "abc", 0, false, {{VK_INSERT, 1, false}, {'X', 0, false}}, "Xbc", 1, 1, 1, {}},
      {"other virtual keys do nothing", "abc", 1, false, {{0x70, 1, false}}, "abc", 1, 1, 1, {}},
      {"a character outside the code page beeps", "ab", 1, false, {{0x4E2D, 0, false}}, "ab", 1, 1, 1,
       {MB_ICONASTERISK}},
  };
  for (const Case& c : cases) {
    const uint32_t h = addNote(100, 100, 900, 600, c.text);
    edit(h);
    NoteRecord& r = note(h);
    // Caret and both selection ends move together; leaving an end behind would start the case with
    // a selection that the first key could replace.
    r.caret = r.selStart = r.selEnd = c.caret;
    r.overwrite = c.overwrite;
    key(0);
    // Cleared only after the setup key, so the list compared below holds just the beeps of the
    // case's own keys.
    caret.beeps.clear();
    // Calls the editor directly because each step needs its own flags: Shift+End sends 1 |
    // kEditorShift, a plain character sends 0.
    for (const Step& k : c.keys) anTextEditor(s, dc, k.key, uint16_t(k.virt | (k.shift ? kEditorShift : 0)));
    EXPECT_EQ(r.text, c.want) << c.name;
    EXPECT_EQ(r.caret, c.wantCaret) << c.name;
    EXPECT_EQ(r.selStart, c.wantSelStart) << c.name;
    EXPECT_EQ(r.selEnd, c.wantSelEnd) << c.name;
    EXPECT_EQ(caret.beeps, c.beeps) << c.name;
    // The edit is ended by hand, without anFinishTextEditing, and the note is then deleted, so the
    // next case starts idle and without this note. The reference r must not be used after the
    // delete.
    session().process = ANN_PROCESS_IDLE;
    an_DeleteAnnotation(s, dc, h);
  }
}

TEST_F(NoteTest, KeysOutsideEditingAreRefused) {
  EXPECT_EQ(anTextEditor(s, dc, 'a', 0), kFail);
  EXPECT_EQ(an_GetLastError(s), 4);
  EXPECT_EQ(anSetCaretPosition(s), kFail);
  // The current object is now a rectangle, so this refusal is about the kind of object, not about
  // a missing one.
  session().current = addRect(10, 10, 100, 100);
  EXPECT_EQ(anStartTextEditing(s), kFail);
}

TEST_F(NoteTest, ARightArrowAtAWrapOnlyMovesTheCaretToTheNextLine) {
  const uint32_t h = addNote(100, 100, 400, 600, "");
  edit(h);
  type("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  NoteRecord& r = note(h);
  // The record is changed behind the editor's back, so atLineEnd is reset with the caret and a key
  // is sent before End is tried.
  r.caret = r.selStart = r.selEnd = 0;
  r.atLineEnd = 0;
  key(0);
  key(VK_END);
  // Copied by value, since r refers to the live record and the next key changes it. A wrap has no
  // character of its own, so this one index is both the end of the upper line and the start of the
  // lower.
  const int16_t wrap = r.caret, lineAtEnd = r.caretLine;
  ASSERT_EQ(r.belowFirst, wrap) << "the first line wraps";
  key(VK_RIGHT);
  EXPECT_EQ(r.caret, wrap);
  EXPECT_EQ(r.caretLine, lineAtEnd + 1);
  EXPECT_EQ(r.caretX, 0);
  key(VK_RIGHT);
  EXPECT_EQ(r.caret, wrap + 1);
}

TEST_F(NoteTest, TheTextBufferGrowsIn128ByteSteps) {
  const uint32_t h = addNote(100, 100, 900, 600, "");
  EXPECT_EQ(note(h).capacity, 9);  // so the first key grows it
  edit(h);
  type("a");
  EXPECT_EQ(note(h).capacity, 256);
  // With the first "a" this makes 247 characters, which still fit in 256. The 248th already takes
  // the next step, 256 + 128 = 384, so the buffer grows before the text has filled it.
  type(std::string(246, 'b'));
  EXPECT_EQ(note(h).capacity, 256);
  type("c");
  EXPECT_EQ(note(h).capacity, 384);
  // At the cap typing beeps.
  note(h).text.assign(kMaxNoteText, 'z');
  // The caret stands inside the text, so the beep comes from the length limit and not from the
  // caret's position.
  note(h).caret = note(h).selStart = note(h).selEnd = 5;
  caret.beeps.clear();
  type("q");
  EXPECT_EQ(note(h).length(), kMaxNoteText);
  EXPECT_EQ(caret.beeps, std::vector<uint32_t>{MB_ICONASTERISK});
}

TEST_F(NoteTest, TypingMoreLinesThanFitGrowsTheNoteToThePageBottomThenUp) {
  const uint32_t h = addNote(200, 1900, 800, 2000, "");
  edit(h);
  const int32_t top = object(h).rect.top;
  type("one\ntwo\nthree");
  EXPECT_EQ(object(h).rect.top, top);
  EXPECT_GT(object(h).rect.bottom, 2000) << "grew downwards";
  for (int i = 0; i < 20; ++i) type("\nmore");
  EXPECT_EQ(object(h).rect.bottom, env.imageHeight) << "down to the page bottom";
  EXPECT_LT(object(h).rect.top, top) << "then upwards";
  // Three lines typed first and twenty more in the loop make 23; the inset of 6 is counted once
  // above and once below them.
  const int32_t lines = 23, inset = 6;
  EXPECT_GE(object(h).rect.bottom - object(h).rect.top, inset + lines * note(h).lineHeight + inset);
}

TEST_F(NoteTest, EndingTheEditRemovesAnEmptyNoteButKeepsAnEmptyField) {
  const uint32_t empty = addNote(100, 100, 400, 200, "");
  edit(empty);
  ASSERT_EQ(anFinishTextEditing(s, dc, nullptr), 0);
  EXPECT_EQ(objects().get(empty), nullptr);
  EXPECT_EQ(session().current, 0u);
  EXPECT_TRUE(listed().empty());
  // Empty like the note above; the trailing 7 is what makes this one a template field.
  const uint32_t field = addNote(100, 100, 400, 200, "", 0, 7);
  edit(field);
  type("x");
  // Selects the "x", so the edit ends with a live selection and the check that both ends meet
  // afterwards means something.
  key(VK_LEFT, true);
  ASSERT_EQ(anFinishTextEditing(s, dc, nullptr), 0);
  EXPECT_EQ(session().process, ANN_PROCESS_IDLE);
  EXPECT_EQ(object(field).selected, 0);
  EXPECT_EQ(note(field).selStart, note(field).selEnd);
  EXPECT_FALSE(caret.shown);
  // Emptied directly between two edits, so the second edit begins and ends without text and no key
  // is involved.
  note(field).text.clear();
  edit(field);
  anFinishTextEditing(s, dc, nullptr);
  EXPECT_NE(objects().get(field), nullptr) << "an empty template field stays";
}

TEST_F(NoteTest, TheCaretFollowsTheTextAndHidesInOverwriteWidth) {
  const uint32_t h = addNote(100, 100, 900, 600, "");
  edit(h);
  const int x0 = caret.x, y0 = caret.y;
  EXPECT_EQ(x0, 90 + 10 + 6);  // window left, frame margin, width + border
  EXPECT_EQ(caret.width, 0);
  EXPECT_GT(caret.height, 0);
  type("ab");
  EXPECT_GT(caret.x, x0);
  EXPECT_EQ(caret.y, y0);
  type("\n");
  EXPECT_EQ(caret.x, x0);
  EXPECT_EQ(caret.y, y0 + note(h).lineHeight);
  // Insert switches to overwrite, which changes the caret's width from 0 to 2 and leaves it shown.
  key(VK_INSERT);
  EXPECT_EQ(caret.width, 2);
  EXPECT_TRUE(caret.shown);
}

TEST_F(NoteTest, AClickPicksTheCharacterAndADragSelects) {
  const uint32_t h = addNote(100, 100, 900, 600, "abcdef\nsecond line");
  an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
  // A click on an existing note starts editing it at the character under the point.
  const uint32_t fresh = createObject(session());
  session().current = fresh;
  // 106 is where the caret stands before the first character of a note whose left edge is 100, so
  // the click picks index 0. The call moves the session from fresh to h, and the handle fresh is
  // dead afterwards.
  ASSERT_EQ(an_StartCreatingPostIt(s, 106, 110, fresh, dc), 0);
  EXPECT_EQ(session().process, ANN_PROCESS_NOTE_PRESSED);
  EXPECT_EQ(session().current, h);
  EXPECT_EQ(objects().get(fresh), nullptr) << "the unused new object is freed";
  EXPECT_EQ(note(h).caret, 0);
  // Dragging to the second line selects from the anchor.
  const int lh = note(h).lineHeight;
  ASSERT_EQ(an_ContinueCreatingPostIt(s, dc, 600, 110 + lh), 0);
  EXPECT_EQ(note(h).selStart, 0);
  EXPECT_EQ(note(h).selEnd, note(h).length()) << "past the line's end: its last index";
  ASSERT_EQ(an_FinishCreatingPostIt(s, dc, 600, 110 + lh), 0);
  // The line break counts as two, CR and LF: 6 + 1 + 11 = 18 stored bytes give 19.
  EXPECT_EQ(isNoteTextSelected(s), note(h).length() + 1);
}

TEST_F(NoteTest, SelectedTextGoesToTheClipboardWithCrLf) {
  const uint32_t h = addNote(100, 100, 900, 600, "xxab\ncdyy");
  EXPECT_EQ(isNoteTextSelected(s), -1) << "not editing";
  edit(h);
  NoteRecord& r = note(h);
  r.selStart = 2;
  // The end is exclusive: indexes 2 to 6 hold "ab\ncd", five bytes, reported as 6 because the
  // break becomes CR LF.
  r.selEnd = r.caret = 7;
  EXPECT_EQ(isNoteTextSelected(s), 6);
  EXPECT_EQ(copySelectedNoteText(s, dc), 6);
  EXPECT_EQ(clipboard.text, "ab\r\ncd");
  // A clipboard that will not open gives 0, unlike the -1 for no edit, and the selection survives
  // for the cut below.
  clipboard.opens = false;
  EXPECT_EQ(copySelectedNoteText(s, dc), 0);
  clipboard.opens = true;
  // Returns the clipboard's count of 6 although only five bytes leave the note; the caret drops to
  // the start of the gap, 2.
  EXPECT_EQ(cutSelectedNoteText(s, dc), 6);
  EXPECT_EQ(r.text, "xxyy");
  EXPECT_EQ(r.caret, 2);
  EXPECT_EQ(isNoteTextSelected(s), 0);
  // CR LF and a lone CR each become one byte 10, so six bytes paste as five and the caret goes
  // from 2 to 7.
  clipboard.text = "1\r\n2\r3";
  EXPECT_EQ(pasteNoteText(s, dc), 0);
  EXPECT_EQ(r.text, "xx1\n2\n3yy");
  EXPECT_EQ(r.caret, 7);
  // The text is still set here; has alone decides that there is nothing to paste.
  clipboard.has = false;
  EXPECT_EQ(pasteNoteText(s, dc), -1);
}

TEST_F(NoteTest, ClipboardTextConvertsBetweenTheCodePageAndUtf8) {
  const uint32_t h = addNote(100, 100, 900, 600, "caf\xE9");  // é in 1252
  edit(h);
  NoteRecord& r = note(h);
  r.selStart = 0;
  r.selEnd = 4;
  // The result counts characters, 4, not the five UTF-8 bytes that reach the clipboard.
  EXPECT_EQ(copySelectedNoteText(s, dc), 4);
  EXPECT_EQ(clipboard.text, "caf\xC3\xA9");
  // Collapsed at the end, so the paste appends instead of replacing the selected word. Its four
  // UTF-8 bytes become two in the note.
  r.caret = r.selStart = r.selEnd = 4;
  clipboard.text = " \xE2\x82\xAC";  // the euro sign is 0x80 in 1252
  EXPECT_EQ(pasteNoteText(s, dc), 0);
  EXPECT_EQ(r.text, "caf\xE9 \x80");
}

// The whole road through the event handler: a click makes a note, keys
// type into it, leaving the tool keeps it; an untouched note goes.
TEST_F(NoteTest, ThroughTheEventHandlerAClickAndKeysMakeANote) {
  // Packs the point as mouse messages do, y in the high half and x in the low; the mask keeps a
  // negative x from overwriting y.
  auto event = [&](uint32_t message, uint32_t wParam, int32_t x, int32_t y) {
    return an_AnnotationHandleEvent(s, dc, 77, message, wParam, uint32_t((y << 16) | (x & 0xFFFF)));
  };
  // Bit 24 of a key message's lParam marks an extended key, as the separate arrow keys are.
  constexpr uint32_t kExtended = 1u << 24;
  an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
  event(ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 300, 400);
  event(ANN_WM_LBUTTONUP, 0, 300, 400);
  EXPECT_EQ(session().process, ANN_PROCESS_TEXT_EDITING);
  // The cast to uint8_t keeps a character above 127 from being sign-extended into a huge wParam.
  for (char c : std::string("Hi!")) an_AnnotationHandleEvent(s, dc, 77, ANN_WM_CHAR, uint8_t(c), 1);
  // Steps back over the "!", so the Enter that follows splits the text into "Hi" and "!".
  an_AnnotationHandleEvent(s, dc, 77, ANN_WM_KEYDOWN, VK_LEFT, kExtended | 1);
  an_AnnotationHandleEvent(s, dc, 77, ANN_WM_CHAR, kEnter, 1);
  const std::vector<uint32_t> objs = listed();
  ASSERT_EQ(objs.size(), 1u);
  an_EnterSelectMode(s, dc);
  EXPECT_EQ(session().process, ANN_PROCESS_IDLE);
  char text[16];
  // Four counts H, i, the line break as one byte, and "!"; the terminator is not included.
  EXPECT_EQ(an_GetPostStringProperty(s, objs[0], text, sizeof text), 4);
  EXPECT_STREQ(text, "Hi\n!");
  // Two lines need more than the 50 pixels of the minimum: the note grew.
  EXPECT_EQ(rectOf(objs[0]), (WinRect{300, 400, 549, 400 + 6 + 2 * note(objs[0]).lineHeight + 6}));
  // A second note left empty is removed when the tool changes.
  an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
  // Well away from the first note, which ends at x 549, since a click on an existing note would
  // edit that one instead.
  event(ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 900, 900);
  event(ANN_WM_LBUTTONUP, 0, 900, 900);
  // The untouched note is still listed at this point; it goes only when the change of tool ends
  // its edit.
  EXPECT_EQ(listed().size(), 2u);
  an_EnterSelectMode(s, dc);
  EXPECT_EQ(listed().size(), 1u);
}
