// Objects drawn through the engine onto a page image: painting, erasing by
// the saved backgrounds, the selection's handles and other pages.
#include "page_fixture.h"

using namespace vad32an_test;

TEST_F(PaintTest, HighlightIsPaintedAndErasedByItsSavedBackground) {
  const uint32_t h = addDefault(20, 20, 80, 80);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(30, 30), qRgb(255, 194, 255));
  EXPECT_EQ(page.pixel(20, 50), qRgb(0, 0, 0));  // the frame
  EXPECT_EQ(page.pixel(15, 15), qRgb(255, 255, 255));
  // A second highlight over the first, then the first deleted: the second
  // stays, the first's area comes back as paper.
  const uint32_t top = addDefault(60, 60, 120, 120);
  ASSERT_EQ(an_DeleteAnnotation(s, dc, h), 0);
  EXPECT_EQ(page.pixel(30, 30), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(100, 100), qRgb(255, 194, 255));
  ASSERT_EQ(an_DeleteAnnotation(s, dc, top), 0);
  EXPECT_EQ(page, blank);
}

TEST_F(PaintTest, SelectionHandlesComeAndGoWithoutATrace) {
  addDefault(20, 20, 80, 80);
  const QImage painted = page;
  ASSERT_EQ(an_SelectRegion(s, dc, nullptr), 1);
  EXPECT_NE(page, painted);
  EXPECT_EQ(page.pixel(12, 12), qRgb(0, 0, 0));  // a corner square inverts the paper
  an_UnselectAll(s, dc, 0);
  EXPECT_EQ(page, painted);
}

TEST_F(PaintTest, AnObjectOnAnotherPageIsNeitherPaintedNorErased) {
  const uint32_t h = addDefault(20, 20, 80, 80, 1);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(page, blank);
  const int32_t client[4] = {0, 0, 200, 200};
  an_AnnotationInvalidate(s, dc, client, 0);
  EXPECT_EQ(page, blank);
  an_DeleteAnnotation(s, dc, h);
  EXPECT_EQ(page, blank);
}

TEST_F(PaintTest, HiddenObjectsNeverPaint) {
  _ann_base_record_struct bs{};
  _ann_rect_record_struct rr{};
  an_GetRectDefaultObj(s, &bs, &rr);
  bs.left = bs.top = 20;
  bs.right = bs.bottom = 80;
  bs.viewMode = 1;
  ASSERT_NE(an_AddRectObj(s, dc, &bs, &rr), 0u);
  EXPECT_EQ(page, blank);
}

TEST_F(PaintTest, AOneBitTargetBitmapRendersBlackAndWhite) {
  FakeBitmaps bitmaps;
  vad32an::setBitmapHost(&bitmaps);
  struct Case {
    uint32_t bitmap;
    QRgb inside;  // a paper pixel under a default highlight
  } cases[] = {{500, qRgb(255, 255, 255)}, {524, qRgb(255, 194, 255)}};
  for (const Case& c : cases) {
    page = blank;
    _ann_env_struct e = env;
    e.hWnd = 0;
    e.hBitmap = c.bitmap;
    open(e);
    addDefault(20, 20, 80, 80);
    EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0)) << c.bitmap;
    EXPECT_EQ(page.pixel(31, 31), c.inside) << c.bitmap;
    if (c.bitmap == 500) {
      EXPECT_EQ(page.pixel(30, 30), qRgb(0, 0, 0));  // the sparse dots, origin at the object image
      EXPECT_EQ(page.pixel(34, 34), qRgb(0, 0, 0));
    }
    // A white-out burns in as pure white in either mode.
    _ann_base_record_struct bs{};
    _ann_rect_record_struct rr{};
    an_GetRectDefaultObj(s, &bs, &rr);
    bs.type = ANN_TYPE_WHITEOUT;
    bs.colour = 0x00FFFFFF;
    rr.fillColour = 0x00FFFFFF;
    bs.left = 35, bs.top = 35, bs.right = 60, bs.bottom = 60;
    ASSERT_NE(an_AddRectObj(s, dc, &bs, &rr), 0u);
    EXPECT_EQ(page.pixel(45, 45), qRgb(255, 255, 255)) << c.bitmap;
  }
  vad32an::setBitmapHost(nullptr);
}

TEST_F(PaintTest, DeletingSelectedObjectsLeavesThePaper) {
  const uint32_t a = addDefault(20, 20, 80, 80);
  addDefault(100, 100, 150, 150);
  ASSERT_EQ(an_SelectRegion(s, dc, nullptr), 2);
  ASSERT_EQ(an_DeleteAnnotation(s, dc, a), 0);
  EXPECT_EQ(an_NumSelected(s), 1);
  ASSERT_EQ(an_DeleteSelectedAnnotations(s, dc), 0);
  EXPECT_TRUE(listed().empty());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (page.pixel(x, y) != blank.pixel(x, y)) {
        ADD_FAILURE() << "differs at " << x << "," << y << " " << std::hex << page.pixel(x, y);
        return;
      }
}

TEST_F(PaintTest, AddingUnderASelectionKeepsTheNewObject) {
  addDefault(20, 20, 80, 80);
  ASSERT_EQ(an_SelectRegion(s, dc, nullptr), 1);
  const uint32_t b = addDefault(60, 60, 120, 120);
  EXPECT_EQ(an_NumSelected(s), 0);
  EXPECT_EQ(page.pixel(100, 100), qRgb(255, 194, 255));
  EXPECT_EQ(page.pixel(70, 70), qRgb(255, 194, 255));  // the overlap, ANDed twice
  EXPECT_EQ(page.pixel(12, 12), qRgb(255, 255, 255));  // no handle left behind
  EXPECT_NE(b, 0u);
}
