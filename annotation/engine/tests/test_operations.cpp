// Object operations of the redraw core: note growth, the selection
// iterators, the deferred-stamp pass, clip regions of saved backgrounds,
// the added white-out's cover and the copies' intersection list.
#include "intersect.h"
#include "page_fixture.h"

using namespace vad32an;
using namespace vad32an_test;

TEST_F(SessionTest, NotesGrowWithinThePageAlongTheirTextsVertical) {
  // The session shows page 0 (1728 x 2200) and knows no other page.
  struct Case {
    uint16_t page;
    int rotation;
    WinRect rect;
    int32_t needed;
    WinRect grown;
    bool changed;
  } cases[] = {
      // 40 high, its top 50 above the page bottom: up to the page bottom, then upwards.
      {0, 0, {100, 2150, 300, 2190}, 300, {100, 1900, 300, 2200}, true},
      {0, 0, {100, 100, 300, 140}, 300, {100, 100, 300, 400}, true},
      {0, 180, {100, 20, 300, 60}, 300, {100, 0, 300, 300}, true},
      {0, 90, {1600, 100, 1640, 300}, 300, {1428, 100, 1728, 300}, true},
      {0, 270, {100, 100, 140, 300}, 300, {0, 100, 300, 300}, true},
      {0, 0, {100, 100, 300, 400}, 300, {100, 100, 300, 400}, false},  // tall enough already
      {0, 0, {100, 100, 300, 140}, 0, {100, 100, 300, 140}, false},
      // A page the session does not know sets no limit: down from the top,
      // up to the largest coordinate a file holds.
      {1, 0, {100, 2150, 300, 2190}, 300, {100, 2150, 300, 2450}, true},
      {1, 90, {1600, 100, 1640, 300}, 300, {1600, 100, 1900, 300}, true},
      {1, 180, {100, 20, 300, 60}, 300, {100, 0, 300, 300}, true},
      {1, 0, {100, 32700, 300, 32740}, 300, {100, 32467, 300, 32767}, true},
  };
  for (const Case& c : cases) {
    AnnObject o;
    o.page = c.page;
    o.rect = c.rect;
    o.cacheValid = o.winRectValid = 1;
    EXPECT_EQ(growNote(session(), o, c.needed, c.rotation), c.changed) << c.rotation;
    EXPECT_EQ(o.rect, c.grown) << "page " << c.page << " at " << c.rotation << " needing " << c.needed;
    if (c.changed) {
      EXPECT_EQ(o.winRect, imageToWindowRect(session(), c.grown));
      EXPECT_EQ(o.cacheValid + o.winRectValid, 0);
    }
  }
}

TEST_F(SessionTest, SelectionIteratorsWalkTheOriginalsAndShareTheCursor) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t b = addRect(300, 100, 400, 200);
  const uint32_t c = addRect(500, 100, 600, 200);
  const int32_t region[4] = {90, 90, 410, 210};
  ASSERT_EQ(an_SelectRegion(s, kDC, region), 2);
  _ann_base_record_struct rec{};
  EXPECT_EQ(an_GetFirstSelectedBase(s, &rec), a);
  EXPECT_EQ(rec.left, 100);
  EXPECT_EQ(an_GetNextSelectedBase(s, &rec), b);
  EXPECT_EQ(rec.left, 300);
  EXPECT_EQ(an_GetNextSelectedBase(s, &rec), 0u);
  EXPECT_EQ(an_GetLastSelectedBase(s, &rec), b);
  EXPECT_EQ(an_GetPrevSelectedBase(s, &rec), a);
  EXPECT_EQ(an_GetPrevSelectedBase(s, &rec), 0u);
  // One cursor: the base iterators carry on from the selected object.
  an_GetLastSelectedBase(s, &rec);
  EXPECT_EQ(an_GetNextBase(s, &rec), c);
  EXPECT_EQ(an_GetPrevBase(s, &rec), b);

  // Draw mode: only the stamp tool (and a note being drawn) answers.
  an_EnterDrawMode(s, kDC, ANN_TYPE_RECT);
  an_GetLastError(s);
  EXPECT_EQ(an_GetFirstSelectedBase(s, &rec), 0u);
  EXPECT_EQ(an_GetLastError(s), 4);
  EXPECT_EQ(an_GetNextSelectedBase(s, &rec), 0u);
  EXPECT_EQ(an_GetLastError(s), 4);
  an_EnterDrawMode(s, kDC, ANN_TYPE_BITMAP);
  session().current = c;
  EXPECT_EQ(an_GetFirstSelectedBase(s, &rec), c);
  EXPECT_EQ(an_GetNextBase(s, &rec), 0u);  // the cursor was cleared
  EXPECT_EQ(an_GetFirstSelectedBase(-1, &rec), 0u);
}

TEST_F(SessionTest, TheBackgroundPassRunsOnlyWhenWorkIsPending) {
  EXPECT_EQ(an_AnnotationBackground(s), 0);
  session().backgroundPending = 1;
  addRect(100, 100, 200, 200);
  EXPECT_EQ(an_AnnotationBackground(s), 0);  // no stamp waits for its image
  EXPECT_EQ(session().backgroundPending, 1u);
  EXPECT_EQ(session().backgroundRunning, 0u);
  EXPECT_EQ(an_AnnotationBackground(10), 3);
}

TEST_F(PaintTest, ABackgroundIsSavedOnlyInsideTheClipRegion) {
  const uint32_t h = addDefault(20, 20, 80, 80);
  // The view repainted the page grey, and asks to paint with a region
  // covering the left half only.
  page.fill(qRgb(128, 128, 128));
  const uint32_t region = createRegion(QRegion(0, 0, 50, 200));
  const int32_t client[4] = {0, 0, 200, 200};
  ASSERT_EQ(an_AnnotationInvalidate(s, dc, client, region), 0);
  an_DeleteAnnotation(s, dc, h);
  EXPECT_EQ(page.pixel(30, 30), qRgb(128, 128, 128));  // saved anew
  EXPECT_EQ(page.pixel(70, 30), qRgb(255, 255, 255));  // the background saved before
  deleteRegion(region);
}

// An added white-out or black-out (a file read, a burn-in) covers exactly
// its image rectangle, right and bottom excluded, in colour and on a one-bit
// target; a rectangle keeps its frame on the rectangle's edge.
TEST_F(PaintTest, AnAddedWhiteOutOrBlackOutCoversItsWholeImageRectangle) {
  const _ann_env_struct colourEnv = env;
  for (const bool mono : {false, true}) {
    for (const uint32_t colour : {0x00FFFFFFu, 0x00000000u}) {
      SCOPED_TRACE(std::string(mono ? "one bit " : "colour ") + (colour ? "white-out" : "black-out"));
      open(colourEnv);
      if (mono) openMonochrome();
      page.fill(colour ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      const QRgb under = page.pixel(0, 0), over = colour ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      _ann_base_record_struct bs{};
      _ann_rect_record_struct rr{};
      an_GetRectDefaultObj(s, &bs, &rr);
      bs.type = ANN_TYPE_WHITEOUT;
      bs.colour = colour;
      rr.fillColour = colour;
      bs.left = bs.top = 20;
      bs.right = 80;
      bs.bottom = 70;
      ASSERT_NE(an_AddRectObj(s, dc, &bs, &rr), 0u);
      for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 90; ++x) {
          const bool inside = x >= 20 && x < 80 && y >= 20 && y < 70;
          ASSERT_EQ(page.pixel(x, y), inside ? over : under) << x << "," << y;
        }
    }
  }
  open(colourEnv);
  page = blank;
  _ann_base_record_struct bs{};
  _ann_rect_record_struct rr{};
  an_GetRectDefaultObj(s, &bs, &rr);
  bs.type = ANN_TYPE_RECT;
  bs.colour = 0;
  rr.fillColour = 0;
  bs.left = 100, bs.right = 160, bs.top = 20, bs.bottom = 80;
  an_AddRectObj(s, dc, &bs, &rr);
  EXPECT_EQ(page.pixel(100, 50), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(99, 50), qRgb(255, 255, 255));
}

TEST_F(SessionTest, TheCopiesIntersectionListHoldsTheObjectsOverlappingTheSelection) {
  const uint32_t a = addRect(100, 100, 300, 300);
  const uint32_t b = addRect(250, 250, 400, 400);
  addRect(800, 800, 900, 900);
  addRect(120, 120, 140, 140, 1);  // another page
  EXPECT_EQ(isSelected(session(), s, kDC, 150, 150, 1), 1);
  finishMoveSelected(session(), s, kDC, 150, 150);
  const IntersectionList list = buildIntersectionList(session());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].object, a);
  EXPECT_EQ(list[1].object, b);
  EXPECT_EQ(list[1].clip, (WinRect{240, 240, 310, 310}));
}
