// The event handler driven by message scripts as the view sends them:
// drawing, clicking, dragging, keys, thumbnail views and the created-object
// protocol, with the state each message leaves behind.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

using namespace vad32an_test;
using vad32an::WinRect;

namespace {

// Packs a point as mouse messages carry it, x in the low and y in the high 16 bits. Going through
// uint16_t stops the sign of a negative x from spilling into y: (-40, -7) becomes 0xFFF9FFD8.
uint32_t lp(int x, int y) { return uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16); }

// Bit 24 of a key message's lParam marks an extended key, such as the separate Delete key as
// opposed to the one on the number pad.
constexpr uint32_t kExtended = 1u << 24;
// Bit 30 is set when the key was already down, which is how auto-repeat shows.
constexpr uint32_t kRepeat = 1u << 30;

struct Posted {
  uint32_t window, message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Stands in for the view's window: it answers with fixed values and keeps the posted messages, so
// tests can check what the engine tells its owner without a real window.
class RecordingView : public vad32an::ViewHost {
 public:
  uint32_t windowDC(uint32_t) override { return 0; }
  void releaseDC(uint32_t, uint32_t) override {}
  int logPixelsY(uint32_t) override { return 96; }
  void invalidate(uint32_t, const WinRect&) override {}
  bool isWindow(uint32_t) override { return true; }
  void setFocus(uint32_t) override {}
  void postMessage(uint32_t w, uint32_t m, uintptr_t wp, intptr_t lp) override { posted.push_back({w, m, wp, lp}); }
  void messageBox(const std::string&, const std::string&) override {}
  std::vector<Posted> posted;
};

// Keeps the windows for which the caret was shown or hidden, in order, and ignores the rest.
class RecordingCaret : public vad32an::CaretHost {
 public:
  void createCaret(uint32_t, int, int) override {}
  void setCaretPos(uint32_t, int, int) override {}
  void showCaret(uint32_t w) override { shown.push_back(w); }
  void hideCaret(uint32_t w) override { hidden.push_back(w); }
  void messageBeep(uint32_t) override {}
  int borderWidth() override { return 1; }
  std::vector<uint32_t> shown, hidden;
};

class Events : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The engine gets the addresses of members of this fixture, so they must stay installed no
    // longer than the fixture lives.
    vad32an::setViewHost(&view);
    vad32an::setCaretHost(&caret);
  }
  void TearDown() override {
    // Both hosts are taken out before the session is torn down and before the members they point
    // to are destroyed.
    vad32an::setCaretHost(nullptr);
    vad32an::setViewHost(nullptr);
    SessionTest::TearDown();
  }
  int16_t send(uint32_t message, uint32_t wParam, uint32_t lParam) {
    return an_AnnotationHandleEvent(s, kDC, kOwner, message, wParam, lParam);
  }
  int16_t press(int x, int y, uint32_t keys = 0) { return send(ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON | keys, lp(x, y)); }
  int16_t drag(int x, int y) { return send(ANN_WM_MOUSEMOVE, ANN_MK_LBUTTON, lp(x, y)); }
  // wParam is 0 because the button is no longer held when its release arrives.
  int16_t release(int x, int y) { return send(ANN_WM_LBUTTONUP, 0, lp(x, y)); }
  uint16_t process() { return uint16_t(an_GetCurrentProcess(s)); }
  // Select mode is entered by a call of its own; the other tools go through an_EnterDrawMode with
  // their type.
  void tool(uint16_t t) { t == ANN_TOOL_SELECT ? an_EnterSelectMode(s, kDC) : an_EnterDrawMode(s, kDC, t); }
  int32_t lastError() { return an_GetLastError(s); }

  // Differs from the session's own window, so tests can tell which of the two a message or a caret
  // call went to.
  static constexpr uint32_t kOwner = 500;
  std::string noteText(uint32_t note) {
    // Text beyond 255 characters would be cut; the engine ends what it copies with a zero.
    char buffer[256];
    an_GetPostStringProperty(s, note, buffer, sizeof buffer);
    return buffer;
  }
  RecordingView view;
  RecordingCaret caret;
};

TEST_F(Events, PressMoveReleaseDrawsARectangle) {
  ASSERT_EQ(an_EnterDrawMode(s, kDC, ANN_TYPE_RECT), 0);
  EXPECT_EQ(press(100, 120), 1);
  EXPECT_EQ(process(), ANN_PROCESS_CREATING);
  EXPECT_EQ(listed().size(), 1u);  // linked at once, while it is drawn
  EXPECT_EQ(drag(200, 220), 1);
  EXPECT_EQ(drag(300, 250), 1);
  EXPECT_EQ(release(300, 250), 1);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  const auto objs = listed();
  ASSERT_EQ(objs.size(), 1u);
  // The press gives one corner and the release the opposite one; the points in between leave no
  // trace.
  EXPECT_EQ(rectOf(objs[0]), (WinRect{100, 120, 300, 250}));
  _ann_base_record_struct b{};
  an_GetIndexBase(s, objs[0], &b);
  EXPECT_EQ(b.type, ANN_TYPE_RECT);
  // A finished rectangle is not left selected, unlike one that was clicked in select mode.
  EXPECT_EQ(vad32an::objects().get(objs[0])->selected, 0);
  EXPECT_EQ(an_IsPageDirty(s, 0), 1);
}

TEST_F(Events, PointsAreSignedAndSnapped) {
  an_SetSnapToGrid(s, 50);
  an_EnterDrawMode(s, kDC, ANN_TYPE_HILITE);
  EXPECT_EQ(press(-40, -7), 1);  // left of and above the page: its edge
  // With a step of 50, 262 is 5.24 steps and gives 250, and 138 is 2.76 steps and gives 150. The
  // press at -40 snaps to -50 and is then moved to the page edge at 0.
  EXPECT_EQ(release(262, 138), 1);
  const auto objs = listed();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(rectOf(objs[0]), (WinRect{0, 0, 250, 150}));
}

TEST_F(Events, ToolWithoutTypeKeepsNoObject) {
  an_EnterDrawMode(s, kDC, ANN_TYPE_NONE);
  // The press counts as handled although no object comes of it, and the session returns to idle at
  // once.
  EXPECT_EQ(press(100, 100), 1);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  EXPECT_EQ(session().current, 0u);
  EXPECT_TRUE(listed().empty());
}

// Messages that do not fit the state are refused and change nothing.
TEST_F(Events, RefusedMessagesChangeNothing) {
  struct Case {
    const char* what;
    uint16_t tool;
    uint16_t processBefore;
    uint32_t message, wParam;
    int16_t result;
    int32_t error;
  };
  // Each message returns 0, and the error tells two kinds apart: 4 for a mouse message that does
  // not fit the current state, 0 for one that is simply not taken.
  const Case cases[] = {
      {"move without a button", ANN_TYPE_RECT, ANN_PROCESS_CREATING, ANN_WM_MOUSEMOVE, 0, 0, 0},
      {"second press while drawing", ANN_TYPE_RECT, ANN_PROCESS_CREATING, ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 0, 4},
      {"press while a stamp awaits its properties", ANN_TYPE_BITMAP, ANN_PROCESS_CREATED, ANN_WM_LBUTTONDOWN,
       ANN_MK_LBUTTON, 0, 4},
      {"press in select mode while properties are asked", ANN_TOOL_SELECT, ANN_PROCESS_PROPERTIES,
       ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 0, 4},
      {"move with a button, nothing drawn", ANN_TYPE_RECT, ANN_PROCESS_IDLE, ANN_WM_MOUSEMOVE, ANN_MK_LBUTTON, 0, 4},
      {"release, nothing drawn", ANN_TYPE_RECT, ANN_PROCESS_IDLE, ANN_WM_LBUTTONUP, 0, 0, 4},
      {"right release, nothing pressed", ANN_TOOL_SELECT, ANN_PROCESS_IDLE, ANN_WM_RBUTTONUP, 0, 0, 4},
      {"right press in draw mode", ANN_TYPE_RECT, ANN_PROCESS_IDLE, ANN_WM_RBUTTONDOWN, ANN_MK_RBUTTON, 0, 0},
      {"character, no note edited", ANN_TYPE_POSTIT, ANN_PROCESS_IDLE, ANN_WM_CHAR, 'a', 0, 0},
      {"focus, no note edited", ANN_TYPE_POSTIT, ANN_PROCESS_IDLE, ANN_WM_SETFOCUS, 0, 0, 0},
      {"focus lost, no note edited", ANN_TYPE_POSTIT, ANN_PROCESS_IDLE, ANN_WM_KILLFOCUS, 0, 0, 0},
      {"another message", ANN_TOOL_SELECT, ANN_PROCESS_IDLE, 0x020A, 0, 0, 0},
  };
  const uint32_t a = addRect(100, 100, 200, 200);
  for (const Case& c : cases) {
    tool(c.tool);
    an_UnselectAll(s, kDC, 0);
    // Written directly, after the tool and the selection have been set, so that the message meets
    // exactly this state.
    session().process = c.processBefore;
    an_GetLastError(s);
    // The point lies within the rectangle, so a press taken by mistake could select it and would
    // show in the checks below.
    EXPECT_EQ(send(c.message, c.wParam, lp(150, 150)), c.result) << c.what;
    EXPECT_EQ(lastError(), c.error) << c.what;
    EXPECT_EQ(process(), c.processBefore) << c.what;
    EXPECT_EQ(listed(), std::vector<uint32_t>{a}) << c.what;
    EXPECT_EQ(an_NumSelected(s), 0) << c.what;
  }
}

TEST_F(Events, SessionChecks) {
  EXPECT_EQ(an_AnnotationHandleEvent(-1, kDC, kOwner, ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 0), 0);
  // The numbers cover a negative one, one beyond the valid range and one that is in range but not
  // open.
  EXPECT_EQ(an_AnnotationHandleEvent(10, kDC, kOwner, ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 0), 0);
  EXPECT_EQ(an_AnnotationHandleEvent(int16_t(s + 1), kDC, kOwner, ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 0), 0);
  // A session that renders onto a bitmap has no window to take messages.
  auto e = pageEnv();
  // Without a window but with a bitmap, the call returns 3 and sets error 4, unlike a bad session,
  // which returns 0.
  e.hWnd = 0;
  e.hBitmap = 9;
  open(e);
  EXPECT_EQ(press(10, 10), 3);
  EXPECT_EQ(lastError(), 4);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
}

TEST_F(Events, ControlClickAddsPlainClickReplaces) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t b = addRect(500, 100, 600, 200);
  // Lists the original objects behind the selection. The copies are linked from the session's
  // current object, and the walk ends at the first entry that is not a copy.
  auto selected = [&] {
    std::vector<uint32_t> out;
    for (uint32_t h = session().current; h;) {
      const auto* c = vad32an::objects().get(h);
      if (!c || !(c->selected & vad32an::OBJ_COPY)) break;
      out.push_back(c->original);
      h = c->next;
    }
    return out;
  };
  EXPECT_EQ(press(150, 150), 1);
  // The press already selects; the pressed state lasts until a move turns it into a drag or the
  // release ends it.
  EXPECT_EQ(process(), ANN_PROCESS_PRESSED);
  EXPECT_EQ(release(150, 150), 1);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  EXPECT_EQ(selected(), std::vector<uint32_t>{a});
  // With Control held, the object is added behind the one already selected.
  EXPECT_EQ(press(550, 150, ANN_MK_CONTROL), 1);
  release(550, 150);
  EXPECT_EQ(selected(), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(press(550, 150), 1);  // on the selection: keeps it for a drag
  release(550, 150);
  EXPECT_EQ(selected(), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(press(1000, 1000), 1);  // on nothing: drops it
  release(1000, 1000);
  // The same plain click that kept both objects before now selects one, because the press on empty
  // ground had cleared the selection.
  EXPECT_EQ(press(550, 150), 1);
  release(550, 150);
  EXPECT_EQ(selected(), std::vector<uint32_t>{b});
}

TEST_F(Events, DragMovesTheSelectionWithEitherButton) {
  const uint32_t a = addRect(100, 100, 200, 200);
  EXPECT_EQ(press(150, 150), 1);
  EXPECT_EQ(drag(180, 170), 1);
  EXPECT_EQ(process(), ANN_PROCESS_MOVING);
  EXPECT_EQ(release(190, 175), 1);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  // The move is (30, 20), from the press at (150, 150) to the last move message at (180, 170). The
  // release point (190, 175) is not taken into account.
  EXPECT_EQ(rectOf(a), (WinRect{130, 120, 230, 220}));

  EXPECT_EQ(send(ANN_WM_RBUTTONDOWN, ANN_MK_RBUTTON, lp(150, 150)), 1);
  EXPECT_EQ(process(), ANN_PROCESS_PRESSED);
  EXPECT_EQ(send(ANN_WM_MOUSEMOVE, ANN_MK_RBUTTON, lp(160, 150)), 1);
  EXPECT_EQ(send(ANN_WM_RBUTTONUP, 0, lp(160, 150)), 1);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  // The right button drags in the same way: 10 further to the right, from 130 to 140.
  EXPECT_EQ(rectOf(a), (WinRect{140, 120, 240, 220}));
}

TEST_F(Events, DeleteKeyRemovesTheSelection) {
  addRect(100, 100, 200, 200);
  addRect(500, 100, 600, 200);
  const uint32_t other = addRect(100, 100, 200, 200, 1);
  // Two and not three: the null region covers the current page, and the third object is on page 1.
  ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  EXPECT_EQ(send(ANN_WM_KEYDOWN, 46, 0), 0);  // not the extended Delete key
  EXPECT_EQ(listed().size(), 3u);
  EXPECT_EQ(send(ANN_WM_KEYDOWN, 36, kExtended), 0);  // Home
  EXPECT_EQ(send(ANN_WM_KEYDOWN, 46, kExtended), 1);
  EXPECT_EQ(listed(), std::vector<uint32_t>{other});
  EXPECT_EQ(send(ANN_WM_KEYDOWN, 46, kExtended), 0);  // nothing selected any more
}

// Keys reach the editor of the note being typed into; Delete edits text
// there and deletes no object, and an auto-repeated Delete is ignored.
TEST_F(Events, KeysAndFocusWhileANoteIsEdited) {
  // An object beside the note, there to show that Delete does not reach it while text is edited.
  const uint32_t rect = addRect(1000, 1000, 1100, 1100);
  an_EnterDrawMode(s, kDC, ANN_TYPE_POSTIT);
  EXPECT_EQ(press(100, 100), 1);
  EXPECT_EQ(drag(400, 250), 1);
  EXPECT_EQ(release(400, 250), 1);
  // Releasing the button on a new note leads straight into typing, without the waiting state that
  // a new stamp goes through.
  EXPECT_EQ(process(), ANN_PROCESS_TEXT_EDITING);
  const auto objs = listed();
  ASSERT_EQ(objs.size(), 2u);
  // The test does not rely on the order in which the page lists its objects.
  const uint32_t note = objs[0] == rect ? objs[1] : objs[0];
  for (char c : std::string("abc")) EXPECT_EQ(send(ANN_WM_CHAR, uint8_t(c), 0), 1);
  EXPECT_EQ(noteText(note), "abc");
  struct Key {
    uint32_t wParam, lParam;
    int16_t result;
    const char* text;
    int32_t selected;
  };
  // The rows build on each other and cannot be reordered. Left puts the caret before "c" and
  // Delete removes it. The repeated Left then steps before "b", which is what gives Shift+End one
  // character to select.
  const Key keys[] = {
      {37, kExtended, 1, "abc", 0},                    // Left
      {46, kExtended, 1, "ab", 0},                     // Delete at the caret
      {36, kExtended | kRepeat, 0, "ab", 0},           // a repeated Home is ignored
      {37, kExtended | kRepeat, 1, "ab", 0},           // a repeated arrow is not
      {46, kExtended | kRepeat, 0, "ab", 0},           // nor is a repeated Delete taken
      {35 | ANN_KEY_SHIFT, kExtended, 1, "ab", 1},     // Shift+End selects to the line end
      {35, kExtended, 1, "ab", 0},                     // End alone collapses it
      {46, 0, 0, "ab", 0},                             // not the extended Delete key
      {33, kExtended, 0, "ab", 0},                     // Page Up: not the editor's
  };
  for (const Key& k : keys) {
    EXPECT_EQ(send(ANN_WM_KEYDOWN, k.wParam, k.lParam), k.result) << k.wParam;
    EXPECT_EQ(noteText(note), k.text) << k.wParam;
    EXPECT_EQ(an_IsNoteTextSelected(s), k.selected) << k.wParam;
  }
  // Both the rectangle and the note are still there after all the Delete keys.
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(process(), ANN_PROCESS_TEXT_EDITING);
  // Drops what was recorded while the note was created, so the last check sees the focus message
  // alone.
  caret.shown.clear();
  EXPECT_EQ(send(ANN_WM_KILLFOCUS, 0, 0), 1);
  EXPECT_EQ(caret.hidden.back(), env.hWnd);  // the session's window, not the owner
  EXPECT_EQ(send(ANN_WM_SETFOCUS, 0, 0), 1);
  EXPECT_EQ(caret.shown, std::vector<uint32_t>{env.hWnd});
}

TEST_F(Events, ThumbnailModeSwallowsClicks) {
  // Returns the mode that was set before. Values other than 0 and 1 are refused with -1, as is a
  // bad session.
  EXPECT_EQ(an_SetThumbnailMode(s, 1), 0);
  EXPECT_EQ(an_SetThumbnailMode(s, 2), -1);
  EXPECT_EQ(an_SetThumbnailMode(s, -1), -1);
  EXPECT_EQ(an_SetThumbnailMode(11, 0), -1);
  // The refused calls did not change the mode.
  EXPECT_EQ(session().thumbnail, 1);

  const uint32_t a = addRect(100, 100, 200, 200);
  // Both tools are tried because a press would otherwise select with one and draw with the other.
  for (uint16_t t : {uint16_t(ANN_TOOL_SELECT), uint16_t(ANN_TYPE_RECT)}) {
    tool(t);
    // Press and release are reported as handled so that they go no further, while the move in
    // between returns 0. None of them changes the state.
    EXPECT_EQ(press(150, 150), 1);
    EXPECT_EQ(drag(300, 300), 0);
    EXPECT_EQ(release(300, 300), 1);
    EXPECT_EQ(process(), ANN_PROCESS_IDLE);
    EXPECT_EQ(listed(), std::vector<uint32_t>{a});
    EXPECT_EQ(rectOf(a), (WinRect{100, 100, 200, 200}));
    EXPECT_EQ(an_NumSelected(s), 0);
  }
  // Only a stamp's body answers a double-click.
  an_EnterSelectMode(s, kDC);
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(150, 150)), 0);
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(900, 900)), 0);
  EXPECT_TRUE(view.posted.empty());

  EXPECT_EQ(an_SetThumbnailMode(s, 0), 1);
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(150, 150)), 1);  // a plain press again
  EXPECT_EQ(process(), ANN_PROCESS_PRESSED);
}

TEST_F(Events, CreatedObjectPropertiesGoThroughTwoStates) {
  const uint32_t a = addRect(100, 100, 200, 200);
  _ann_base_record_struct b;
  std::memset(&b, 0x5A, sizeof b);
  // The call refuses in any state but the created one and still clears the record.
  EXPECT_EQ(an_GetCreatedBase(s, &b), 0u);  // not in the created state
  EXPECT_EQ(b.type, 0);
  EXPECT_EQ(b.reserved[1], 0u);  // zeroed first, all of it
  EXPECT_EQ(an_GetCreatedBase(-1, &b), 0u);

  auto rec = rectRec(1, 3, 0x00FFFFFF);
  // The local variable hides the fixture's helper of the same name, so the call has to be
  // qualified; a plain base(...) would refer to the variable being declared.
  auto base = SessionTest::base(ANN_TYPE_RECT, 100, 100, 200, 200);
  base.hObject = a;
  base.colour = 0x000000FF;
  // Properties can be set after an_GetCreatedBase has been called for the object, not before.
  EXPECT_EQ(an_SetCreatedAnnProperties(s, kDC, a, &base, &rec, nullptr), 3);  // no base handed out

  // The state is forced here in place of drawing. Reading the base moves it from created to
  // properties, and setting the properties ends it in idle.
  session().process = ANN_PROCESS_CREATED;
  an_GetCreatedBase(s, &b);
  EXPECT_EQ(process(), ANN_PROCESS_PROPERTIES);
  EXPECT_EQ(an_GetCreatedBase(s, &b), 0u);  // once only
  EXPECT_EQ(an_SetCreatedAnnProperties(s, kDC, a, &base, &rec, nullptr), 0);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  _ann_rect_record_struct got{};
  ASSERT_EQ(an_GetRectObj(s, a, &got), 0);
  EXPECT_EQ(got.width, 3);
  an_GetIndexBase(s, a, &b);
  EXPECT_EQ(b.colour, 0x000000FFu);

  session().process = ANN_PROCESS_PROPERTIES;
  // A base record whose type is not that of the object is refused even in the right state.
  base.type = 8;
  EXPECT_EQ(an_SetCreatedAnnProperties(s, kDC, a, &base, &rec, nullptr), 3);
  // Any property change ends the protocol too.
  session().process = ANN_PROCESS_CREATED;
  base.type = ANN_TYPE_RECT;
  EXPECT_EQ(an_SetRectObj(s, kDC, a, &base, &rec), 0);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
}

// A stamp whose image is another file's page: a double-click in a
// thumbnail view picks that page; a numbered blank page is no pick.
TEST_F(Events, ThumbnailDoubleClickOnAStampPostsItsPage) {
  // Makes a stamp 200 by 200 whose image is given by a reference text, so the tests need no image
  // file.
  auto addStamp = [&](int32_t l, const char* reference) {
    const auto b = base(ANN_TYPE_BITMAP, l, 100, l + 200, 300);
    _ann_bmp_record_struct r{};
    r.size = 364;
    r.fitMode = 2;
    r.dwRop = ANN_SRCAND;
    std::strcpy(r.reference, reference);
    return an_AddBmpObj(s, kDC, &b, &r);
  };
  // The three stamps stand side by side and differ in their reference: a page of a file, a blank
  // page with a number, and a blank page without one.
  ASSERT_NE(addStamp(100, "scan.tif;3"), 0u);
  ASSERT_NE(addStamp(400, "&1728x2200x204x196x1x1;2"), 0u);
  ASSERT_NE(addStamp(700, "&1728x2200x204x196x1x1"), 0u);
  an_SetThumbnailMode(s, 1);
  // (500, 200) lies on the second stamp, the numbered blank page: nothing is posted and the
  // double-click is not taken.
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(500, 200)), 0);
  EXPECT_TRUE(view.posted.empty());
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(200, 200)), 1);
  EXPECT_EQ(send(ANN_WM_LBUTTONDBLCLK, ANN_MK_LBUTTON, lp(800, 200)), 1);
  // Two picks arrive, in the order of the clicks: the first stamp and then the third.
  ASSERT_EQ(view.posted.size(), 2u);
  // The message goes to the owner window given with the event.
  EXPECT_EQ(view.posted[0].window, kOwner);
  EXPECT_EQ(view.posted[0].message, uint32_t(QQM_THUMBPICK));
  // The page is the number behind the semicolon, so "scan.tif;3" posts 3. A reference without a
  // number posts 0, as the second message shows.
  EXPECT_EQ(view.posted[0].wParam, 3u);
  EXPECT_EQ(view.posted[0].lParam, 0);
  EXPECT_EQ(view.posted[1].wParam, 0u);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
}

// The stamp tool leaves its new object waiting for its properties: clicks
// are refused until the view has read and set them.
TEST_F(Events, NewStampAwaitsItsProperties) {
  an_EnterDrawMode(s, kDC, ANN_TYPE_BITMAP);
  EXPECT_EQ(press(100, 100), 1);
  EXPECT_EQ(drag(300, 200), 1);
  // 2 instead of 1 tells the view that an object now waits for its properties.
  EXPECT_EQ(release(300, 200), 2);
  EXPECT_EQ(process(), ANN_PROCESS_CREATED);
  const auto objs = listed();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(press(500, 500), 0);
  EXPECT_EQ(lastError(), 4);
  _ann_base_record_struct b{};
  // Hands out the new object and moves the session to the properties state, so this call must come
  // before the setting call below.
  EXPECT_EQ(an_GetCreatedBase(s, &b), objs[0]);
  EXPECT_EQ(b.hObject, objs[0]);
  EXPECT_EQ(b.type, ANN_TYPE_BITMAP);
  EXPECT_EQ(rectOf(objs[0]), (WinRect{b.left, b.top, b.right, b.bottom}));
  EXPECT_EQ(process(), ANN_PROCESS_PROPERTIES);
  // Clicks stay refused in this second state too, until the properties have been set.
  EXPECT_EQ(press(500, 500), 0);
  _ann_base_record_struct nb{};
  an_GetIndexBase(s, objs[0], &nb);
  _ann_bmp_record_struct r{};
  // The present record is read first and changed in one field, so the stamp's other values go back
  // as they were.
  ASSERT_EQ(an_GetBmpObj(s, objs[0], &r), 0);
  std::strcpy(r.reference, "logo.png");
  EXPECT_EQ(an_SetCreatedAnnProperties(s, kDC, objs[0], &nb, &r, nullptr), 0);
  EXPECT_EQ(process(), ANN_PROCESS_IDLE);
  ASSERT_EQ(an_GetBmpObj(s, objs[0], &r), 0);
  EXPECT_STREQ(r.reference, "logo.png");
  EXPECT_EQ(press(500, 500), 1);  // clicks are taken again
}

}  // namespace
