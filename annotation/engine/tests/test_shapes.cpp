// Circles and arrows drawn onto a page: head geometry, head styles, colour
// and black-and-white modes, opaque objects and their raster operations.
#include "arrowdraw.h"
#include "circledraw.h"
#include "page_fixture.h"

using namespace vad32an;
using namespace vad32an_test;

TEST(ArrowHead, LengthAndHalfWidthFollowTheScaleAndVerticalsUseTheFixedAngles) {
  struct Case {
    int scale;
    Point tip, other, b1, b2;
  } cases[] = {
      {100, {100, 50}, {0, 50}, {70, 35}, {70, 65}},  // 30 long, 15 to each side
      {50, {100, 50}, {0, 50}, {85, 43}, {85, 57}},   // 15 long, 7 to each side
      {33, {100, 50}, {0, 50}, {91, 46}, {91, 54}},   // 9 long, 4 to each side
      {100, {0, 50}, {100, 50}, {30, 35}, {30, 65}},
      // Straight down and up: the angle constants fall just short of the
      // right angles, which moves the truncated base points by one pixel.
      {100, {50, 100}, {50, 0}, {64, 69}, {34, 70}},
      {100, {50, 0}, {50, 100}, {65, 29}, {35, 30}},
      {100, {10, 10}, {90, 90}, {20, 41}, {41, 20}},
  };
  for (const Case& c : cases) {
    Point b1, b2;
    arrowHeadBase(c.scale, c.tip, c.other, b1, b2);
    EXPECT_EQ(b1, c.b1) << c.scale << " tip " << c.tip.x << "," << c.tip.y;
    EXPECT_EQ(b2, c.b2) << c.scale << " tip " << c.tip.x << "," << c.tip.y;
  }
}

namespace {
class ShapeTest : public PaintTest {
 protected:
  // A horizontal arrow on row y from x0 to x1 (head at x1), drawn with the
  // default red unless told otherwise.
  uint32_t addArrow(int32_t x0, int32_t x1, int32_t y, uint16_t style, uint32_t colour = 0x00FF0000,
                    uint16_t width = 1) {
    _ann_base_record_struct bs{};
    _ann_arow_record_struct ar{};
    an_GetArowDefaultObj(s, &bs, &ar);
    bs.left = x0, bs.right = x1, bs.top = bs.bottom = y;
    bs.colour = colour;
    ar.type = style;
    ar.width = width;
    ar.direction = -3;  // end point up and to the right: the head at the right
    return an_AddArowObj(s, dc, &bs, &ar);
  }
  uint32_t addCircle(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t filled, uint16_t opaque) {
    _ann_base_record_struct bs{};
    _ann_circ_record_struct cr{};
    an_GetCircDefaultObj(s, &bs, &cr);
    bs.left = l, bs.top = t, bs.right = r, bs.bottom = b;
    bs.opaque = opaque;
    cr.filled = filled;
    return an_AddCircObj(s, dc, &bs, &cr);
  }
};
}  // namespace

TEST_F(ShapeTest, HeadStylesDrawHeadsAtTheRightEnds) {
  constexpr QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
  struct Case {
    uint16_t style;
    QRgb nearEnd, nearStart;  // inside a filled head's triangle, off the shaft
  } cases[] = {{0, white, white}, {1, white, white}, {6, white, white}, {2, white, white},
               {3, white, white}, {4, red, white},   {5, red, red}};
  for (const Case& c : cases) {
    page = blank;
    const uint32_t h = addArrow(60, 160, 120, c.style);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(page.pixel(110, 120), red) << c.style;  // the shaft
    EXPECT_EQ(page.pixel(140, 115), c.nearEnd) << c.style;
    EXPECT_EQ(page.pixel(80, 115), c.nearStart) << c.style;
    an_DeleteAnnotation(s, dc, h);
    EXPECT_EQ(page, blank) << c.style;
  }
  // The open heads' strokes run from the tip to the base points.
  addArrow(60, 160, 120, 3);
  EXPECT_EQ(page.pixel(150, 115), red);  // on the stroke towards (130, 105)
  EXPECT_EQ(page.pixel(70, 115), red);   // on the far head's stroke towards (90, 105)
}

TEST_F(ShapeTest, AWhiteArrowCoversThePageInColourAndLeavesItInMonochrome) {
  const uint32_t h = addArrow(20, 120, 45, 0, 0x00FFFFFF, 3);
  _ann_base_record_struct b{};
  an_GetIndexBase(s, h, &b);
  EXPECT_EQ(b.opaque, 1);
  EXPECT_EQ(page.pixel(45, 45), qRgb(255, 255, 255));  // over the glyph
  EXPECT_EQ(page.pixel(45, 41), qRgb(0, 0, 0));        // the glyph beside the shaft
  page = blank;
  openMonochrome();
  addArrow(20, 120, 45, 0, 0x00FFFFFF, 3);
  EXPECT_EQ(page, blank);
  // A black arrow burns in solid black.
  addArrow(20, 120, 100, 4, 0);
  EXPECT_EQ(page.pixel(70, 100), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(110, 96), qRgb(0, 0, 0));  // the filled head
  EXPECT_EQ(page.pixel(70, 90), qRgb(255, 255, 255));
}

TEST_F(ShapeTest, CirclesInColour) {
  // The default: a black outline, hollow, opaque.
  const uint32_t hollow = addCircle(20, 20, 80, 80, 0, 1);
  ASSERT_NE(hollow, 0u);
  EXPECT_EQ(page.pixel(20, 50), qRgb(0, 0, 0));  // the outline's leftmost pixel
  EXPECT_EQ(page.pixel(50, 20), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(22, 22), qRgb(255, 255, 255));  // outside the curve, inside the box
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));        // the glyph inside stays
  an_DeleteAnnotation(s, dc, hollow);
  EXPECT_EQ(page, blank);
  // Filled in the default blue: opaque covers the glyph, transparent keeps it.
  addCircle(20, 20, 80, 80, 1, 1);
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 255));
  EXPECT_EQ(page.pixel(60, 60), qRgb(0, 0, 255));
  page = blank;
  open(env);
  addCircle(20, 20, 80, 80, 1, 0);
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(60, 60), qRgb(0, 0, 255));
}

TEST_F(ShapeTest, CirclesInMonochromeAreAndedWhenOpaqueAndXoredWhenNot) {
  openMonochrome();
  addCircle(20, 20, 80, 80, 0, 1);
  EXPECT_EQ(page.pixel(20, 50), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(22, 22), qRgb(255, 255, 255));
  // XOR: the outline inverts the page under it, nothing else changes.
  page = blank;
  open(env);
  const uint32_t h = addCircle(20, 20, 80, 80, 0, 0);
  EXPECT_EQ(page.pixel(20, 50), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(22, 22), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(60, 60), qRgb(255, 255, 255));
  an_DeleteAnnotation(s, dc, h);
  EXPECT_EQ(page, blank);

  AnnObject o;
  o.opaque = 0;
  o.rec.dwRop = gdi::SRCAND;
  EXPECT_EQ(circlePaintRop(o, o.rec, true), gdi::SRCINVERT);
  o.opaque = 1;
  EXPECT_EQ(circlePaintRop(o, o.rec, true), gdi::SRCAND);
  o.rec.dwRop = gdi::SRCCOPY;
  EXPECT_EQ(circlePaintRop(o, o.rec, false), gdi::SRCCOPY);
}

TEST_F(ShapeTest, ViewModeTwoDrawsArrowsBlackAndWhite) {
  _ann_base_record_struct bs{};
  _ann_arow_record_struct ar{};
  an_GetArowDefaultObj(s, &bs, &ar);
  bs.left = 20, bs.right = 120, bs.top = bs.bottom = 100;
  bs.viewMode = 2;
  ar.direction = -3;
  ASSERT_NE(an_AddArowObj(s, dc, &bs, &ar), 0u);
  // Red comes out as the 50 % dot pattern, ANDed onto the page.
  int black = 0, other = 0;
  for (int x = 30; x < 90; ++x) {
    const QRgb p = page.pixel(x, 100);
    black += p == qRgb(0, 0, 0);
    other += p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255);
  }
  EXPECT_GT(black, 20);
  EXPECT_LT(black, 40);
  EXPECT_EQ(other, 0);
}

TEST(ArrowDirection, TheViewRotationTurnsTheDirectionAndBack) {
  const int16_t dirs[4] = {-12, -3, 3, 12};
  const int16_t table[4][4] = {{-12, -3, 3, 12}, {-3, 12, -12, 3}, {12, 3, -3, -12}, {3, -12, 12, -3}};
  const int rotations[4] = {0, 90, 180, 270};
  for (int r = 0; r < 4; ++r)
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(rotateDirection(dirs[d], rotations[r], false), table[r][d]) << rotations[r] << " " << dirs[d];
      EXPECT_EQ(rotateDirection(table[r][d], rotations[r], true), dirs[d]) << rotations[r] << " " << dirs[d];
    }
}

TEST_F(ShapeTest, ARotatedViewDrawsTheHeadWhereTheTurnedEndPointLies) {
  // An arrow pointing up-left on the page; turned by 90 its head lies at
  // the top-right of the screen.
  for (int16_t rotation : {0, 90}) {
    page = blank;
    _ann_env_struct e = env;
    e.rotation = rotation;
    open(e);
    _ann_base_record_struct bs{};
    _ann_arow_record_struct ar{};
    an_GetArowDefaultObj(s, &bs, &ar);
    bs.left = bs.top = 50;
    bs.right = bs.bottom = 150;
    ar.width = 1;
    ASSERT_NE(an_AddArowObj(s, dc, &bs, &ar), 0u);
    EXPECT_EQ(page.pixel(138, 75), rotation == 90 ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << rotation;
    EXPECT_EQ(page.pixel(75, 62), rotation == 0 ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << rotation;
  }
}
