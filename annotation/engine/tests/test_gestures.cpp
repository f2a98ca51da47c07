// Creating rectangles, circles and arrows with the pointer: clamps, the
// dotted XOR outline, the minimum size and the arrow's directions.
#include "page_fixture.h"

using namespace vad32an;
using namespace vad32an_test;

namespace {
class GestureTest : public PaintTest {
 protected:
  // Button down: what the event handler does around the type's start step.
  uint32_t press(uint16_t tool, int32_t x, int32_t y) {
    an_EnterDrawMode(s, dc, tool);
    const uint32_t h = createObject(session());
    session().current = h;
    if (startCreatingByType(s, tool, dc, x, y, h) != 0) return 0;
    addToList(session(), h, session().list);
    return h;
  }
  WinRect imageRect(uint32_t h) { return objects().get(h)->rect; }
};
}  // namespace

TEST_F(GestureTest, AOneClickShapeIsTenByTenGrowingTowardsThePageMiddle) {
  struct Case {
    uint16_t tool;
    int32_t x, y;
    WinRect rect;
  } cases[] = {
      {ANN_TYPE_RECT, 50, 50, {50, 50, 59, 59}},
      {ANN_TYPE_HILITE, 150, 150, {141, 141, 150, 150}},
      {ANN_TYPE_CIRCLE, 150, 30, {141, 30, 150, 39}},
      {ANN_TYPE_WHITEOUT, 30, 180, {30, 171, 39, 180}},
  };
  for (const Case& c : cases) {
    const uint32_t h = press(c.tool, c.x, c.y);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(objects().get(h)->selected, OBJ_CREATING);
    EXPECT_EQ(session().process, ANN_PROCESS_CREATING);
    ASSERT_EQ(finishCreatingByType(s, c.tool, dc, c.x, c.y), 0);
    EXPECT_EQ(imageRect(h), c.rect) << c.tool << " at " << c.x << "," << c.y;
    EXPECT_EQ(objects().get(h)->objType, c.tool);
    EXPECT_EQ(objects().get(h)->selected, 0);
  }
}

TEST_F(GestureTest, PointsOffThePageAreClampedToItsEdges) {
  _ann_env_struct e = env;
  e.vScroll = 20;
  e.clientHeight = 150;
  open(e);
  // Left of and above the page, then beyond its scaled size.
  const uint32_t h = press(ANN_TYPE_RECT, -15, -40);
  EXPECT_EQ(imageRect(h), (WinRect{0, -20, 0, -20}));  // client coordinates while creating
  ASSERT_EQ(continueCreatingByType(s, ANN_TYPE_RECT, dc, 260, 400), 0);
  EXPECT_EQ(imageRect(h), (WinRect{0, -20, 200, 180}));
  ASSERT_EQ(finishCreatingByType(s, ANN_TYPE_RECT, dc, 260, 400), 0);
  EXPECT_EQ(imageRect(h), (WinRect{0, 0, 200, 200}));
}

TEST_F(GestureTest, TheOutlineIsUndoneByDrawingItAgainAndTheResultIsTheAddedObject) {
  const uint32_t h = press(ANN_TYPE_HILITE, 20, 20);
  ASSERT_EQ(continueCreatingByType(s, ANN_TYPE_HILITE, dc, 80, 70), 0);
  const QImage outline = page;
  EXPECT_NE(outline, blank);
  EXPECT_EQ(page.pixel(50, 50), blank.pixel(50, 50));  // only the outline is touched
  continueCreatingByType(s, ANN_TYPE_HILITE, dc, 120, 90);
  continueCreatingByType(s, ANN_TYPE_HILITE, dc, 80, 70);
  EXPECT_EQ(page, outline);
  ASSERT_EQ(finishCreatingByType(s, ANN_TYPE_HILITE, dc, 80, 70), 0);
  EXPECT_EQ(imageRect(h), (WinRect{20, 20, 80, 70}));
  // The same highlight added from records on a fresh page looks the same.
  const QImage drawn = page;
  page = blank;
  open(env);
  addDefault(20, 20, 80, 70);
  EXPECT_EQ(page, drawn);
}

TEST_F(GestureTest, ArrowDirectionsFollowTheDrag) {
  struct Case {
    int16_t rotation;
    int32_t x1, y1;  // from (100, 100)
    int16_t srDirection, direction;
    WinRect rect;  // image rectangle
  } cases[] = {
      {0, 100, 50, -12, -12, {100, 50, 100, 100}},  // straight up
      {0, 150, 100, -3, -3, {100, 100, 150, 100}},  // to the right
      {0, 50, 50, -12, -12, {50, 50, 100, 100}},
      {0, 50, 150, 3, 3, {50, 100, 100, 150}},
      {0, 150, 150, 12, 12, {100, 100, 150, 150}},
      {0, 100, 100, -12, -12, {100, 100, 100, 100}},  // a click: no minimum size
      {90, 150, 100, -3, -12, {100, 50, 100, 100}},    // on the screen to the right, up on the page
  };
  for (const Case& c : cases) {
    _ann_env_struct e = env;
    e.rotation = c.rotation;
    open(e);
    const uint32_t h = press(ANN_TYPE_ARROW, 100, 100);
    ASSERT_EQ(objects().get(h)->rec.srDirection, -12);
    ASSERT_EQ(finishCreatingByType(s, ANN_TYPE_ARROW, dc, c.x1, c.y1), 0);
    const AnnObject* o = objects().get(h);
    EXPECT_EQ(o->rec.srDirection, c.srDirection) << c.x1 << "," << c.y1 << " at " << c.rotation;
    EXPECT_EQ(o->rec.direction, c.direction) << c.x1 << "," << c.y1 << " at " << c.rotation;
    EXPECT_EQ(o->rect, c.rect) << c.x1 << "," << c.y1 << " at " << c.rotation;
  }
}

TEST_F(GestureTest, TheArrowsOutlineRunsFromTheStartToThePointer) {
  press(ANN_TYPE_ARROW, 150, 40);
  continueCreatingByType(s, ANN_TYPE_ARROW, dc, 50, 140);
  // A dotted diagonal: pixels along it alternate, nothing beside it changes.
  int changed = 0;
  for (int i = 0; i <= 100; ++i) changed += page.pixel(150 - i, 40 + i) != blank.pixel(150 - i, 40 + i);
  EXPECT_GE(changed, 45);
  EXPECT_EQ(page.pixel(60, 40), blank.pixel(60, 40));
  EXPECT_EQ(finishCreatingByType(s, ANN_TYPE_ARROW, dc, 50, 140), 0);
  EXPECT_EQ(continueCreatingByType(s, 8, dc, 0, 0), 3);  // a type number without routines
}
