// A note grows to the room its text needs when it is added, when its
// properties change and when a resize is dropped, each by the rotation that
// path takes, and never beyond the page.
#include "notefixture.h"

using namespace vad32an_test;
using vad32an::WinRect;

namespace {
const char* kFourLines = "one\ntwo\nthree\nfour";

// Which sides of a rectangle moved.
struct Moved {
  bool left, top, right, bottom;
  bool operator==(const Moved&) const = default;
};
Moved moved(const WinRect& a, const WinRect& b) {
  return {a.left != b.left, a.top != b.top, a.right != b.right, a.bottom != b.bottom};
}
std::ostream& operator<<(std::ostream& os, const Moved& m) {
  return os << "{" << m.left << m.top << m.right << m.bottom << "}";
}
}  // namespace

class NoteGrowth : public NoteTest {
 protected:
  // The height the note's text needs now, laid out again.
  int16_t needed(uint32_t h) {
    object(h).cacheValid = object(h).winRectValid = 0;
    return an_DrawPostIt(s, dc, h, 4, object(h).winRect, 0);
  }
};

TEST_F(NoteGrowth, AnAddedNoteGrowsDownAndAtThePageBottomUp) {
  struct Case {
    WinRect rect;
    Moved expected;
  } cases[] = {
      {{100, 100, 600, 130}, {false, false, false, true}},    // room below: the bottom moves
      {{100, 2170, 600, 2200}, {false, true, false, false}},  // at the page bottom: the top moves up
  };
  for (const Case& c : cases) {
    const uint32_t h = addNote(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, kFourLines);
    ASSERT_NE(h, 0u);
    const WinRect r = object(h).rect;
    EXPECT_EQ(moved(c.rect, r), c.expected) << c.rect.top;
    EXPECT_LE(r.bottom, 2200);
    EXPECT_LE(needed(h), r.bottom - r.top) << c.rect.top;
    EXPECT_EQ(object(h).winRect, vad32an::imageToWindowRect(session(), r));
  }
}

TEST_F(NoteGrowth, ChangingTheTextTestsTheNotesOwnRotationAndGrowsByTheModesRotation) {
  // The page is upright; the note was made at 90 degrees, so its text runs
  // down the page and its vertical is the page's horizontal.
  struct Case {
    const char* what;
    bool selectMode;
    WinRect rect;
    Moved expected;
  } cases[] = {
      {"select mode grows along the note's own vertical", true, {100, 100, 160, 160}, {false, false, true, false}},
      {"draw mode grows along the page's vertical", false, {100, 100, 160, 160}, {false, false, false, true}},
      {"wide enough along its own vertical: no growth", false, {100, 100, 1700, 160}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    if (c.selectMode) an_EnterSelectMode(s, dc);
    else an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
    const uint32_t h = addNote(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, "x");
    ASSERT_NE(h, 0u);
    note(h).rotation = 90;
    object(h).rect = c.rect;
    object(h).winRect = vad32an::imageToWindowRect(session(), c.rect);
    EXPECT_GT(vad32an::setPostObj(s, dc, h, nullptr, nullptr, kFourLines), 60) << c.what;
    EXPECT_EQ(moved(c.rect, object(h).rect), c.expected) << c.what;
    an_DeleteAnnotation(s, dc, h);
  }
}

TEST_F(NoteGrowth, ADroppedResizeGrowsTheNoteByItsOwnRotationAndTheCopyFollows) {
  struct Case {
    const char* what;
    int rotation;
    WinRect rect;
    int32_t grabX, grabY, dropX, dropY;  // a handle in client pixels and where it is dropped
    Moved expected;
  } cases[] = {
      {"upright: bottom handle dragged up", 0, {100, 100, 600, 400}, 350, 405, 350, 150, {false, false, false, true}},
      {"made at 90: right handle dragged left", 90, {100, 100, 400, 600}, 405, 350, 150, 350,
       {false, false, true, false}},
  };
  for (const Case& c : cases) {
    an_EnterSelectMode(s, dc);
    const uint32_t h = addNote(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, kFourLines);
    ASSERT_NE(h, 0u);
    note(h).rotation = int16_t(c.rotation);
    auto& ses = session();
    ASSERT_EQ(vad32an::isSelected(ses, s, dc, (c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2, 1),
              1);
    vad32an::finishMoveSelected(ses, s, dc, (c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2);
    ASSERT_GT(vad32an::isSelected(ses, s, dc, c.grabX, c.grabY, 1), 1) << c.what;  // a handle
    vad32an::moveSelected(ses, s, dc, c.dropX, c.dropY);
    ASSERT_EQ(vad32an::finishMoveSelected(ses, s, dc, c.dropX, c.dropY), 0);
    const WinRect r = object(h).rect;
    EXPECT_EQ(moved(c.rect, r), c.expected) << c.what;
    // Grown back to what the text needs, not left where it was dropped.
    const int32_t extent = c.rotation == 90 ? r.right - r.left : r.bottom - r.top;
    EXPECT_GT(extent, 60) << c.what;
    EXPECT_LE(needed(h), extent) << c.what;
    const uint32_t copy = vad32an::copyOf(ses, h);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(object(copy).rect, r) << c.what;
    EXPECT_EQ(object(copy).winRect, object(h).winRect) << c.what;
    an_UnselectAll(s, dc, 0);
    an_DeleteAnnotation(s, dc, h);
  }
}

namespace {
struct FocusView : vad32an::ViewHost {
  uint32_t windowDC(uint32_t) override { return 0; }
  void releaseDC(uint32_t, uint32_t) override {}
  int logPixelsY(uint32_t) override { return 96; }
  void invalidate(uint32_t, const WinRect&) override {}
  bool isWindow(uint32_t) override { return true; }
  void setFocus(uint32_t w) override { focused.push_back(w); }
  void postMessage(uint32_t, uint32_t, uintptr_t, intptr_t) override {}
  void messageBox(const std::string&, const std::string&) override {}
  std::vector<uint32_t> focused;
};
}  // namespace

TEST_F(NoteGrowth, ChangingTheNoteBeingEditedRedrawsItsEditorAndGivesTheViewTheFocus) {
  FocusView view;
  vad32an::setViewHost(&view);
  const uint32_t other = addNote(100, 600, 600, 700, "other");
  const uint32_t h = addNote(100, 100, 600, 300, "typed");
  edit(h);
  caret.shown = false;
  vad32an::setPostObj(s, dc, other, nullptr, nullptr, "not edited");
  EXPECT_TRUE(view.focused.empty());
  EXPECT_FALSE(caret.shown);
  vad32an::setPostObj(s, dc, h, nullptr, nullptr, "typed more");
  EXPECT_EQ(view.focused, std::vector<uint32_t>{env.hWnd});
  EXPECT_TRUE(caret.shown);  // the editor is back with its caret
  EXPECT_EQ(session().process, ANN_PROCESS_TEXT_EDITING);
  vad32an::setViewHost(nullptr);
}
