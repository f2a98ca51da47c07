// Coordinate conversion, snapping and the per-type hit and region tests.
#include "fixture.h"

using namespace vad32an_test;
using vad32an::WinRect;

TEST_F(SessionTest, TranslationsRoundAndRotate) {
  int32_t r[4];
  // Direction 2 goes from image to window and gives the result a margin of 10 on each side: 10 -
  // 10 = 0 and 20 + 10 = 30.
  an_TranslateRect(s, 10, 10, 20, 20, r, 2);
  EXPECT_EQ((WinRect{r[0], r[1], r[2], r[3]}), (WinRect{0, 0, 30, 30}));
  // Direction 1, window to image, adds no margin and puts swapped corners in order.
  an_TranslateRect(s, 40, 30, 20, 10, r, 1);
  EXPECT_EQ((WinRect{r[0], r[1], r[2], r[3]}), (WinRect{20, 10, 40, 30}));

  struct Case {
    int16_t scale, aspect;
    int32_t in;
    int32_t imageX, imageY;  // window to image of (in, in)
  } cases[] = {{50, 100, 3, 6, 6}, {50, 100, -3, -6, -6}, {100, 50, 10, 10, 20}, {300, 100, 1, 0, 0},
               {300, 100, 2, 1, 1}, {150, 100, -5, -3, -3}};
  // The division rounds to the nearest pixel: at scale 300, 1 gives 0.33 and so 0, while 2 gives
  // 0.67 and so 1. At scale 150, -5 gives -3.33 and so -3.
  for (const Case& c : cases) {
    auto& ses = session();
    ses.scale = c.scale;
    ses.aspect = c.aspect;
    EXPECT_EQ(vad32an::windowToImageX(ses, c.in), c.imageX) << c.scale << " " << c.in;
    // The aspect applies to y alone: with scale 100 and aspect 50, 10 stays 10 across but becomes
    // 20 down.
    EXPECT_EQ(vad32an::windowToImageY(ses, c.in), c.imageY) << c.scale << "/" << c.aspect << " " << c.in;
  }
  session().scale = 50;
  session().aspect = 100;
  EXPECT_EQ(vad32an::imageToWindowX(session(), 7), 4);  // 3.5 rounds up
  // Halves round away from zero on both sides, so -3.5 becomes -4, not -3.
  EXPECT_EQ(vad32an::imageToWindowX(session(), -7), -4);
}

TEST_F(SessionTest, RotationMapsPointsAndRectangles) {
  struct Case {
    int16_t rotation;
    int32_t wx, wy;
  } cases[] = {{0, 10, 20}, {90, 2180, 10}, {180, 1718, 2180}, {270, 20, 1718}};
  // The page is 1728 by 2200. At 90 degrees the point (10, 20) lands at (2200 - 20, 10), at 180 at
  // (1728 - 10, 2200 - 20), at 270 at (20, 1728 - 10).
  for (const Case& c : cases) {
    open(pageEnv(c.rotation));
    const int32_t in[2] = {10, 20};
    int32_t out[2], back[2];
    an_TranslatePoints(s, in, out, 1, 2);
    EXPECT_EQ(out[0], c.wx) << c.rotation;
    EXPECT_EQ(out[1], c.wy) << c.rotation;
    // The way back must give the starting point exactly, so neither direction may be off by one.
    an_TranslatePoints(s, out, back, 1, 1);
    EXPECT_EQ(back[0], 10) << c.rotation;
    EXPECT_EQ(back[1], 20) << c.rotation;
  }
  open(pageEnv(90));
  int32_t r[4];
  an_TranslateRect(s, 100, 200, 300, 400, r, 2);
  // Rotation turns the y range 200..400 into the window's x range, mirrored, which is why 400
  // yields the left edge. The margin of 10 is added after that.
  EXPECT_EQ((WinRect{r[0], r[1], r[2], r[3]}), (WinRect{2200 - 400 - 10, 90, 2200 - 200 + 10, 310}));
  // The margin has to come off first, since direction 1 does not remove it.
  an_TranslateRect(s, r[0] + 10, r[1] + 10, r[2] - 10, r[3] - 10, r, 1);
  EXPECT_EQ((WinRect{r[0], r[1], r[2], r[3]}), (WinRect{100, 200, 300, 400}));
}

TEST_F(SessionTest, SnapRoundsHalfAwayFromZeroAndOffMeansUntouched) {
  // The return value is the step that was set before the call.
  EXPECT_EQ(an_SetSnapToGrid(s, 20), 0);
  EXPECT_EQ(an_SetSnapToGrid(s, -1), 20);  // a negative step only reads
  EXPECT_EQ(an_GetSnapToGrid(s), 20);
  // With a step of 20, 29 is 1.45 steps and goes to 20, while 30 is 1.5 steps and goes up to 40.
  const int32_t table[][2] = {{29, 20}, {30, 40}, {9, 0}, {10, 20}, {-29, -20}, {-30, -40}};
  for (const auto& c : table) {
    int32_t x = c[0], y = c[0];
    an_SnapToGrid(s, &x, &y);
    EXPECT_EQ(x, c[1]) << c[0];
    EXPECT_EQ(y, c[1]) << c[0];
  }
  int32_t y = 29;
  // Either pointer may be null; the other coordinate is still snapped.
  an_SnapToGrid(s, nullptr, &y);
  EXPECT_EQ(y, 20);
  an_SetSnapToGrid(s, 0);
  int32_t x = 29;
  an_SnapToGrid(s, &x, nullptr);
  EXPECT_EQ(x, 29);
}

TEST_F(SessionTest, VisibleAreaIsClampedToThePage) {
  env.hScroll = 1000;
  env.vScroll = 2000;
  an_UpdateAnnotationEnv(s, kDC, &env);
  // Right and bottom are the page's last pixels, 1728 - 1 and 2200 - 1, because the rectangle
  // includes its edges.
  EXPECT_EQ(vad32an::visibleArea(session()), (WinRect{1000, 2000, 1727, 2199}));
}

TEST_F(SessionTest, HitTestsPerType) {
  const uint32_t hollow = addRect(100, 100, 200, 200, 0, 0);
  const uint32_t filled = addRect(400, 100, 500, 200, 0, 1);
  const uint32_t ring = addCircle(100, 400, 300, 600, 0);
  const uint32_t disc = addCircle(400, 400, 600, 600, 1);
  const uint32_t arrow = addArrow(100, 800, 300, 1000);
  // An arrow whose two ends coincide has no line to measure against, so it is hit by a box around
  // the point: (591, 791) hits although it is 12.7 away, while 11 to the side misses.
  const uint32_t dot = addArrow(600, 800, 600, 800);
  struct Case {
    int16_t x, y;
    int16_t cursor;
    uint32_t object;
  } cases[] = {
      {102, 150, 0x2009, hollow}, {98, 150, 0x2009, hollow}, {103, 150, 0, 0}, {150, 150, 0, 0},
      {450, 150, 0x2009, filled}, {400, 150, 0, 0},
      {200, 500, 0, 0}, {101, 500, 0x200A, ring}, {200, 402, 0x200A, ring},
      {500, 500, 0x200A, disc}, {405, 405, 0, 0},
      {200, 900, 0x200D, arrow}, {200, 898, 0x200D, arrow}, {200, 880, 0, 0},
      {591, 791, 0x200D, dot}, {609, 809, 0x200D, dot}, {611, 800, 0, 0},
  };
  // A hollow outline answers within 2 pixels, so 98 and 102 hit the edge at 100 and 103 does not.
  // A disc is tested by its curve: (405, 405) lies in its bounding box but outside the circle.
  for (const Case& c : cases) {
    // Preset to a value that is no expected result, so a miss has to write 0 itself.
    uint32_t hit = 99;
    EXPECT_EQ(an_IsCursorOverAnything(s, c.x, c.y, &hit), c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(hit, c.object) << c.x << "," << c.y;
  }
  // The cursor query changes no selection.
  EXPECT_EQ(an_NumSelected(s), 0);
}

TEST_F(SessionTest, RegionSelectionTestsCurvesAndLinesThemselves) {
  const uint32_t ring = addCircle(100, 100, 500, 500, 0);
  const uint32_t disc = addCircle(600, 100, 1000, 500, 1);
  const uint32_t arrow = addArrow(100, 800, 500, 1200);
  // This region lies round the ring's centre (300, 300), 200 away from the outline, and so touches
  // nothing.
  const int32_t insideRing[4] = {280, 280, 320, 320};
  EXPECT_EQ(an_SelectRegion(s, kDC, insideRing), 0);
  EXPECT_EQ(session().toolType, ANN_TYPE_NONE);
  const int32_t insideDisc[4] = {780, 280, 820, 320};
  EXPECT_EQ(an_SelectRegion(s, kDC, insideDisc), 1);
  EXPECT_EQ(vad32an::objects().get(disc)->selected, 1);
  EXPECT_EQ(session().toolType, ANN_TOOL_SELECT);
  const int32_t acrossOutline[4] = {90, 280, 120, 320};
  EXPECT_EQ(an_SelectRegion(s, kDC, acrossOutline), 1);
  EXPECT_EQ(vad32an::objects().get(ring)->selected, 1);
  // A new region selection replaces the old one.
  EXPECT_EQ(vad32an::objects().get(disc)->selected, 0);
  const int32_t offLine[4] = {400, 850, 450, 900};  // in the box, above the line
  EXPECT_EQ(an_SelectRegion(s, kDC, offLine), 0);
  // The arrow runs along y = x + 700, so it passes through (300, 1000) in the middle of this
  // region.
  const int32_t onLine[4] = {290, 990, 310, 1010};
  EXPECT_EQ(an_SelectRegion(s, kDC, onLine), 1);
  EXPECT_EQ(vad32an::objects().get(arrow)->selected, 1);
}
