// Clicks, drags, drops, handles, modes, z-order, alignment and deletion,
// driven through the engine's internal mouse calls.
#include <algorithm>

#include "fixture.h"

using namespace vad32an_test;
using vad32an::WinRect;

namespace {
// Looks only at the session's current object, so with several objects selected it names the
// original behind the first copy. It gives 0 when nothing is current, and also when the current
// object is not flagged as a copy.
uint32_t selectedOriginal(int16_t s) {
  const auto* c = vad32an::objects().get(vad32an::sessionAt(s).current);
  return c && (c->selected & vad32an::OBJ_COPY) ? c->original : 0;
}
}  // namespace

// The list runs from back to front, and a click takes the last listed object under the point. Both
// rectangles contain (250, 250), so the later one wins until an_SendToBack lists it first.
TEST_F(SessionTest, ClickSelectsTheTopmostAndSendToBackChangesIt) {
  const uint32_t under = addRect(100, 100, 300, 300);
  const uint32_t over = addRect(200, 200, 400, 400);
  auto& ses = session();
  EXPECT_EQ(vad32an::isSelected(ses, s, kDC, 250, 250, 1), 1);
  EXPECT_EQ(selectedOriginal(s), over);
  EXPECT_EQ(ses.moveAnchor, over);
  // Ends the gesture at the point where it was pressed, a displacement of zero, so the rectangle
  // must come out unchanged.
  vad32an::finishMoveSelected(ses, s, kDC, 250, 250);
  EXPECT_EQ(rectOf(over), (WinRect{200, 200, 400, 400}));  // pressed, not moved
  // Drops the selection before the reordering, so that the second click picks by z-order alone and
  // not by what was already selected.
  an_UnselectAll(s, kDC, 0);
  EXPECT_EQ(an_SendToBack(s, kDC, over), 0);
  EXPECT_EQ(listed(), (std::vector<uint32_t>{over, under}));
  EXPECT_EQ(vad32an::isSelected(ses, s, kDC, 250, 250, 1), 1);
  EXPECT_EQ(selectedOriginal(s), under);
  EXPECT_EQ(an_NumSelected(s), 1);
}

// The last argument of isSelected is the mode: 1 replaces the selection unless the click lands on
// a selected object, and 2 adds to it. Each press that hits is closed with finishMoveSelected
// before the next one starts.
TEST_F(SessionTest, ControlClickExtendsAndPlainClickReplaces) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t b = addRect(500, 100, 600, 200);
  auto& ses = session();
  vad32an::isSelected(ses, s, kDC, 550, 150, 1);
  vad32an::finishMoveSelected(ses, s, kDC, 550, 150);
  vad32an::isSelected(ses, s, kDC, 150, 150, 2);
  vad32an::finishMoveSelected(ses, s, kDC, 150, 150);
  EXPECT_EQ(an_NumSelected(s), 2);
  // Copies follow the originals' list order whatever the click order.
  EXPECT_EQ(selectedOriginal(s), a);
  vad32an::isSelected(ses, s, kDC, 550, 150, 1);
  vad32an::finishMoveSelected(ses, s, kDC, 550, 150);
  EXPECT_EQ(an_NumSelected(s), 2);  // a click on the selection keeps it
  // A plain click on bare page drops the copies and also resets the move anchor and the originals'
  // selected flag.
  vad32an::isSelected(ses, s, kDC, 1000, 1000, 1);
  EXPECT_EQ(an_NumSelected(s), 0);
  EXPECT_EQ(ses.moveAnchor, 0u);
  EXPECT_EQ(vad32an::objects().get(b)->selected, 0);
  // Mode 3 points at an object without selecting it.
  EXPECT_EQ(vad32an::isSelected(ses, s, kDC, 150, 150, 3), 0);
  EXPECT_EQ(an_NumSelected(s), 0);
}

// The drag asks for -300 across and +30 down. The left side starts at 50, so only -50 of the
// horizontal part is used, while the vertical part is applied in full. The rectangle keeps its 100
// x 100 size instead of being cut at the edge.
TEST_F(SessionTest, DragStopsAtThePageEdge) {
  const uint32_t h = addRect(50, 50, 150, 150);
  auto& ses = session();
  ASSERT_EQ(vad32an::isSelected(ses, s, kDC, 100, 100, 1), 1);
  EXPECT_EQ(vad32an::moveSelected(ses, s, kDC, -200, 130), 0);
  EXPECT_EQ(vad32an::finishMoveSelected(ses, s, kDC, -200, 130), 0);
  EXPECT_EQ(rectOf(h), (WinRect{0, 80, 100, 180}));
  EXPECT_EQ(vad32an::objects().get(h)->selected, 1);
  EXPECT_EQ(an_IsPageDirty(s, 0), 1);
  EXPECT_EQ(ses.process, ANN_PROCESS_IDLE);
}

// Snapping happens twice in a move. The point goes from 133 to 140, a displacement of 40, which
// puts the corner at (90, 50); that corner then snaps to (100, 60), since halves go up on the
// 20-unit grid. Without the first step the left side would be 83 and snap to 80.
TEST_F(SessionTest, DragsSnapTheMovedCornerOrSide) {
  const uint32_t h = addRect(50, 50, 150, 150);
  an_SetSnapToGrid(s, 20);
  auto& ses = session();
  ASSERT_EQ(vad32an::isSelected(ses, s, kDC, 100, 100, 1), 1);
  vad32an::moveSelected(ses, s, kDC, 133, 100);  // the point snaps to 140
  vad32an::finishMoveSelected(ses, s, kDC, 133, 100);
  EXPECT_EQ(rectOf(h), (WinRect{100, 60, 200, 160}));
  // The right edge handle snaps only the right side.
  ASSERT_EQ(vad32an::isSelected(ses, s, kDC, 205, 110, 1), 16);
  vad32an::moveSelected(ses, s, kDC, 247, 110);
  vad32an::finishMoveSelected(ses, s, kDC, 247, 110);
  EXPECT_EQ(rectOf(h), (WinRect{100, 60, 240, 160}));
}

// The top handle is grabbed at 95 and dragged to 300, a displacement of 205, so the top goes from
// 100 to 305 and passes the bottom at 200. The two are exchanged, giving 200 and 305, so a stored
// rectangle keeps top above bottom.
TEST_F(SessionTest, TopHandleDraggedBelowTheBottomNormalises) {
  const uint32_t h = addRect(100, 100, 200, 200);
  auto& ses = session();
  vad32an::isSelected(ses, s, kDC, 150, 150, 1);
  vad32an::finishMoveSelected(ses, s, kDC, 150, 150);
  uint32_t over = 0;
  EXPECT_EQ(an_IsCursorOverAnything(s, 150, 95, &over), 0x2003);
  EXPECT_EQ(an_IsCursorOverAnything(s, 205, 205, &over), 0x2007);
  ASSERT_EQ(vad32an::isSelected(ses, s, kDC, 150, 95, 1), 2);
  vad32an::moveSelected(ses, s, kDC, 150, 300);
  vad32an::finishMoveSelected(ses, s, kDC, 150, 300);
  EXPECT_EQ(rectOf(h), (WinRect{100, 200, 200, 305}));
}

// With two objects selected, a point just outside a corner hits nothing, whereas the same kind of
// point finds a handle when one object is selected. The body still answers.
TEST_F(SessionTest, HandlesOnlyWithOneSelected) {
  addRect(100, 100, 200, 200);
  addRect(500, 100, 600, 200);
  EXPECT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  uint32_t over = 0;
  EXPECT_EQ(an_IsCursorOverAnything(s, 95, 95, &over), 0);
  EXPECT_EQ(an_IsCursorOverAnything(s, 150, 150, &over), 0x2009);
}

// The two failures differ in their return value: no current object gives 3 with error 4, but a
// current object that is not a selection copy gives 0 with error 8. A caller that checks only the
// return value misses the second case.
TEST_F(SessionTest, MouseCallsWithoutASelectionCopy) {
  auto& ses = session();
  EXPECT_EQ(vad32an::moveSelected(ses, s, kDC, 10, 10), 3);
  EXPECT_EQ(an_GetLastError(s), 4);
  const uint32_t h = addRect(100, 100, 200, 200);
  ses.current = h;
  EXPECT_EQ(vad32an::moveSelected(ses, s, kDC, 10, 10), 0);
  EXPECT_EQ(an_GetLastError(s), 8);
}

// A null region stands for the whole current page, so the object on page 1 is left out, and the
// first listed object becomes the anchor. A region that touches nothing still replaces the old
// selection, leaving no anchor and no tool type.
TEST_F(SessionTest, RegionSelectionOfThePageAndOfNothing) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t other = addRect(100, 100, 200, 200, 1);
  const uint32_t b = addCircle(300, 300, 400, 400, 0);
  EXPECT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  EXPECT_EQ(vad32an::objects().get(other)->selected, 0);
  EXPECT_EQ(session().moveAnchor, a);
  const int32_t empty[4] = {1000, 1000, 1100, 1100};
  EXPECT_EQ(an_SelectRegion(s, kDC, empty), 0);
  EXPECT_EQ(session().toolType, ANN_TYPE_NONE);
  EXPECT_EQ(session().moveAnchor, 0u);
  EXPECT_EQ(vad32an::objects().get(b)->selected, 0);
}

// Select mode holds the selection as copies of the originals, while draw mode works on the
// originals themselves, chained through nextSelected. Entering draw mode with two copies keeps
// just the first one's original as current and clears the flag on the other.
TEST_F(SessionTest, ModesCarryTheSelectionBetweenItsTwoForms) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t b = addRect(500, 100, 600, 200);
  ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  EXPECT_EQ(an_EnterDrawMode(s, kDC, ANN_TYPE_RECT), 0);
  EXPECT_EQ(an_NumSelected(s), 0);
  EXPECT_EQ(session().current, a);  // the first copy's original
  EXPECT_EQ(vad32an::objects().get(b)->selected, 0);
  // A draw-mode chain becomes copies again.
  auto* oa = vad32an::objects().get(a);
  // Builds the chain by hand: current is already the first rectangle, which links to the second,
  // and both carry the selected flag.
  oa->selected = 1;
  oa->nextSelected = b;
  vad32an::objects().get(b)->selected = 1;
  EXPECT_EQ(an_EnterSelectMode(s, kDC), 0);
  EXPECT_EQ(an_NumSelected(s), 2);
  EXPECT_EQ(selectedOriginal(s), a);
}

// The list is grouped by page in ascending order whatever the order of creation, and z-order calls
// move an object only inside its page's group. Bringing forward an object that is already in front
// paints nothing.
TEST_F(SessionTest, ZOrderWithinItsPage) {
  const uint32_t p1 = addRect(0, 0, 10, 10, 1);
  const uint32_t a = addRect(0, 0, 10, 10, 2);
  const uint32_t b = addRect(0, 0, 10, 10, 2);
  const uint32_t p0 = addRect(0, 0, 10, 10, 0);
  draws.clear();
  EXPECT_EQ(an_BringToFront(s, kDC, b), 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(an_SendToBack(s, kDC, b), 0);
  EXPECT_EQ(listed(), (std::vector<uint32_t>{p0, p1, b, a}));
  EXPECT_EQ(an_BringToFront(s, kDC, b), 0);
  EXPECT_EQ(listed(), (std::vector<uint32_t>{p0, p1, a, b}));
  EXPECT_EQ(an_SendSelectedToBack(s, kDC), -1);
}

// The code names a side as seen on the screen, so the page side it stands for turns with the view.
// Code 1 is the left: at 90 degrees the page's bottom lies there, so the bottoms meet at 300; at
// 180 it is the right side, meeting at 200. Code 6 centres across: the anchor's middle is 150,
// which gives 125 to 175.
TEST_F(SessionTest, AlignmentFollowsTheRotation) {
  struct Case {
    int16_t rotation, code;
    WinRect moved;  // the second rectangle after the alignment
  } cases[] = {{0, 1, {100, 500, 150, 550}},  {0, 4, {300, 250, 350, 300}},
               {90, 1, {300, 250, 350, 300}}, {180, 1, {150, 500, 200, 550}},
               {0, 6, {125, 500, 175, 550}}};
  for (const Case& c : cases) {
    open(pageEnv(c.rotation));
    const uint32_t anchor = addRect(100, 100, 200, 300);
    const uint32_t other = addRect(300, 500, 350, 550);
    ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
    ASSERT_EQ(session().moveAnchor, anchor);
    EXPECT_EQ(an_AlignSelected(s, c.code, kDC), 0);
    EXPECT_EQ(rectOf(other), c.moved) << c.rotation << " " << c.code;
    EXPECT_EQ(rectOf(anchor), (WinRect{100, 100, 200, 300}));
  }
}

// Sharing the anchor's left side at 1600 would put the 300-wide rectangle's right side at 1900. It
// is pushed back to the page limit of 1728, so its left side becomes 1428 and its width is kept.
TEST_F(SessionTest, AlignmentStopsAtThePageAndNeedsTwo) {
  const uint32_t anchor = addRect(1600, 100, 1720, 200);
  const uint32_t wide = addRect(100, 500, 400, 600);
  EXPECT_EQ(an_AlignSelected(s, 1, kDC), 0);
  ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  EXPECT_EQ(an_AlignSelected(s, 1, kDC), 0);
  EXPECT_EQ(rectOf(wide), (WinRect{1428, 500, 1728, 600}));
  EXPECT_EQ(rectOf(anchor), (WinRect{1600, 100, 1720, 200}));
}

// Deleting an original takes its selection copy along, but the anchor role is not handed to
// another selected object. Alignment then fails with -3 although two objects are still selected.
TEST_F(SessionTest, DeletingTheAnchorClearsIt) {
  const uint32_t a = addRect(100, 100, 200, 200);
  addRect(500, 100, 600, 200);
  addRect(900, 100, 1000, 200);
  ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 3);
  ASSERT_EQ(session().moveAnchor, a);
  EXPECT_EQ(an_DeleteAnnotation(s, kDC, a), 0);
  EXPECT_EQ(session().moveAnchor, 0u);
  EXPECT_EQ(an_NumSelected(s), 2);
  EXPECT_EQ(an_AlignSelected(s, 1, kDC), -3);
  EXPECT_EQ(an_DeleteSelectedAnnotations(s, kDC), 0);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(an_DeleteSelectedAnnotations(s, kDC), 3);
  EXPECT_EQ(an_GetLastError(s), 4);
}

TEST_F(SessionTest, ObjectsOnAnotherPageAreNeitherPaintedNorErased) {
  // Cleared before the rectangles are added, so that whatever painting the creation causes is
  // recorded as well.
  draws.clear();
  const uint32_t away = addRect(100, 100, 200, 200, 1);
  const uint32_t here = addRect(100, 100, 200, 200, 0);
  for (const auto& d : draws)
    if (d.object == away) {
      EXPECT_EQ(d.mask & ~4, 0) << d.mask;
    }
  draws.clear();
  // For an object on another page just bit 4 of the mask survives: 13 is 8 + 4 + 1 and becomes 4,
  // while 2 becomes 0 and causes no draw at all. That leaves one recorded call out of two.
  vad32an::drawObject(s, kDC, away, 13, {0, 0, 300, 300}, 0);
  vad32an::drawObject(s, kDC, away, 2, {0, 0, 300, 300}, 0);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].mask, 4);
  draws.clear();
  const int32_t client[4] = {0, 0, 500, 500};
  EXPECT_EQ(an_AnnotationInvalidate(s, kDC, client, 0), 0);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].object, here);
  EXPECT_EQ(draws[0].mask & 9, 9);
  // A null device context draws nothing.
  draws.clear();
  EXPECT_EQ(vad32an::drawObject(s, 0, here, 13, {0, 0, 300, 300}, 0), 0);
  EXPECT_TRUE(draws.empty());
}
