// The bitmap (stamp) type: its references, the fit modes and the turn on a
// rendered page, the lazy load in a view, the creation gesture and which
// property changes invalidate which cache.
#include <gtest/gtest.h>

#include <cstring>

#include "anofile_fixture.h"
#include "fixture.h"
#include "sandbox.h"
#include "stamp.h"
#include "surface.h"

using namespace vad32an;

namespace {

TEST(StampReference, RecordsSplitTheirReferencesByTheCountOfSemicolons) {
  struct Case {
    const char* text;
    const char* reference;
    int16_t page;
  } cases[] = {
      {"seal.tif", "seal.tif", 0},
      {"seal.tif;2", "seal.tif", 2},
      {"seal.tif;-4", "seal.tif", 0},
      {"a.ano;100;200", "a.ano;100;200", 0},
      {"a.ano;100;200;3", "a.ano;100;200", 3},
      {"a;b;c;d;e", "a;b;c;d;e", 0},
      {"&1728x2200x204x196x1x1", "&1728x2200x204x196x1x1", 0},
  };
  for (const Case& c : cases) {
    std::string ref;
    int16_t page = -1;
    splitStampReference(c.text, ref, page);
    EXPECT_EQ(ref, c.reference) << c.text;
    EXPECT_EQ(page, c.page) << c.text;
  }
  // Handed out again, a page above 0 follows the reference.
  BitmapRecord r;
  r.reference = "seal.tif";
  r.page = 2;
  uint8_t out[kBmpRecordSize];
  stampToBytes(r, out);
  EXPECT_STREQ(reinterpret_cast<const char*>(out + 12), "seal.tif;2");
  EXPECT_EQ(out[0] | out[1] << 8, 364);
  // A reference that fills its field without a NUL is refused, not cut.
  std::memset(out + 12, 'x', kReferenceField);
  EXPECT_FALSE(stampFromBytes(out, r));
}

class StampRender : public ::testing::Test {
 protected:
  void SetUp() override { open(0); }
  void TearDown() override {
    an_AnnotationShutdown(s, 0);
    deleteSurfaceDC(dc);
  }
  void open(uint32_t window) {
    if (s >= 0) an_AnnotationShutdown(s, 0);
    _ann_env_struct e = vad32an_test::pageEnv();
    e.hWnd = window;
    e.hBitmap = window ? 0 : 5;
    s = an_AnnotationInit(&e);
    ASSERT_GE(s, 0);
    sessionAt(s).filePages = 1;
    page = QImage(400, 400, QImage::Format_RGB32);
    page.fill(0xFFFFFFFF);
    if (!dc) dc = createSurfaceDC(&page);
  }
  // A 30 x 10 stamp, black on its left third, in the image box (100, 100)
  // to (100 + w - 1, 100 + h - 1).
  uint32_t addStamp(uint16_t fit, int w = 120, int h = 60, int16_t rotation = 0) {
    anotest::png(30, 10, box.path("seal.png"));
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_BITMAP;
    b.left = 100;
    b.top = 100;
    b.right = 100 + w - 1;
    b.bottom = 100 + h - 1;
    _ann_bmp_record_struct r{};
    r.size = 364;
    r.fitMode = fit;
    r.rotation = rotation;
    r.dwRop = ANN_SRCAND;
    std::strcpy(r.reference, box.path("seal.png").c_str());
    return stampAddObj(s, dc, &b, &r);
  }
  bool black(int x, int y) const { return page.pixel(x, y) == qRgb(0, 0, 0); }

  ulvtest::Sandbox box;
  int16_t s = -1;
  uint32_t dc = 0;
  QImage page;
};

TEST_F(StampRender, FitModesPlaceTheStampInTheBox) {
  struct Probe {
    int x, y;
    bool black;
  };
  struct Case {
    uint16_t fit;
    int w, h;
    std::vector<Probe> probes;
  } cases[] = {
      // Stretched: the black third is 40 of 120 columns, every row.
      {1, 120, 60, {{110, 158, true}, {138, 130, true}, {142, 130, false}}},
      // Width fills the box (factor 4): 40 rows of stamp, the rest white.
      {2, 120, 60, {{110, 120, true}, {110, 139, true}, {110, 145, false}, {150, 120, false}}},
      // Height fills the box (factor 6): the right part is cut off.
      {4, 120, 60, {{150, 130, true}, {158, 158, true}, {170, 130, false}}},
      // The whole stamp (factor 3 in a 120 x 30 box) at the top-left.
      {8, 120, 30, {{125, 110, true}, {135, 110, false}, {110, 129, true}}},
      // No image.
      {3, 120, 60, {{110, 120, false}, {150, 130, false}}},
  };
  for (const Case& c : cases) {
    open(0);
    ASSERT_NE(addStamp(c.fit, c.w, c.h), 0u) << c.fit;
    for (const Probe& p : c.probes) EXPECT_EQ(black(p.x, p.y), p.black) << c.fit << " at " << p.x << "," << p.y;
    EXPECT_FALSE(black(95, 95)) << c.fit;  // the 10-pixel margin stays clear
  }
}

TEST_F(StampRender, AStampPlacedInATurnedViewIsTurnedBack) {
  // Made at 90, shown at 0: turned by 270, its left third ends at the bottom.
  ASSERT_NE(addStamp(1, 120, 60, 90), 0u);
  EXPECT_TRUE(black(110, 155));
  EXPECT_TRUE(black(210, 145));
  EXPECT_FALSE(black(110, 110));
}

TEST_F(StampRender, InAViewTheImageArrivesWithTheBackgroundPass) {
  open(77);
  const uint32_t h = addStamp(1);
  ASSERT_NE(h, 0u);
  AnnObject* o = objects().get(h);
  EXPECT_FALSE(black(110, 130));  // the white stand-in
  EXPECT_TRUE(stampIsDeferred(*o));
  EXPECT_EQ(sessionAt(s).backgroundPending, 1u);
  // What the background pass does: caches cleared, rendered with its busy flag set.
  sessionAt(s).backgroundRunning = 1;
  o->cacheValid = o->winRectValid = 0;
  EXPECT_EQ(drawObject(s, dc, h, 13, o->winRect, 0), 0);
  EXPECT_TRUE(black(110, 130));
  EXPECT_FALSE(stampIsDeferred(*objects().get(h)));
}

TEST_F(StampRender, ABlankPageStampShowsItsPageNumber) {
  // A blank page at page 3 draws "3" in its middle; at page 0 it stays white.
  for (int16_t pageNo : {int16_t(3), int16_t(0)}) {
    open(0);
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_BITMAP;
    b.left = 100;
    b.top = 100;
    b.right = 299;
    b.bottom = 199;
    _ann_bmp_record_struct r{};
    r.size = 364;
    r.fitMode = 1;
    r.dwRop = ANN_SRCAND;
    std::strcpy(r.reference, (std::string("&200x100x204x196x1x1;") + std::to_string(pageNo)).c_str());
    ASSERT_NE(stampAddObj(s, dc, &b, &r), 0u) << pageNo;
    int inside = 0, outside = 0;
    for (int y = 100; y < 200; ++y)
      for (int x = 100; x < 300; ++x) (x >= 160 && x < 240 ? inside : outside) += black(x, y);
    if (pageNo > 0) EXPECT_GT(inside, 100) << "the number, centred";
    else EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 0) << pageNo;
  }
}

TEST_F(StampRender, AMissingImageFailsTheDrawAndShowsNothing) {
  const uint32_t h = addStamp(1);
  ASSERT_NE(h, 0u);
  objects().get(h)->bmp->reference = box.path("gone.png");
  objects().get(h)->cacheValid = 0;
  page.fill(0xFFFFFFFF);
  EXPECT_EQ(drawObject(s, dc, h, 13, objects().get(h)->winRect, 0), 3);
}

TEST_F(StampRender, AClickMakesATenPixelStampInsideTheMargin) {
  Session& ss = sessionAt(s);
  const uint32_t h = createObject(ss);
  ss.current = h;
  ASSERT_EQ(stampStartCreating(ss, 3, 4, h), 0);
  EXPECT_EQ(ss.process, ANN_PROCESS_CREATING);
  EXPECT_EQ(objects().get(h)->rect, (WinRect{10, 10, 10, 10}));  // clamped 10 pixels inside
  EXPECT_EQ(objects().get(h)->bmp->fitMode, 2);                   // from the tool default
  EXPECT_EQ(stampFinishCreating(ss, s, 0, 3, 4), 2);
  EXPECT_EQ(ss.process, ANN_PROCESS_IDLE);
  EXPECT_EQ(objects().get(h)->selected, 0);
  EXPECT_EQ(objects().get(h)->rect, (WinRect{10, 10, 19, 19}));
  ss.current = 0;
  freeObject(h);
}

TEST_F(StampRender, PropertyChangesClearOnlyWhatTheyInvalidate) {
  const uint32_t h = addStamp(1);
  ASSERT_NE(h, 0u);
  _ann_base_record_struct b{};
  _ann_bmp_record_struct r{};
  auto reset = [&] {
    AnnObject* o = objects().get(h);
    o->cacheValid = o->winRectValid = 1;
    an_GetIndexBase(s, h, &b);
    ASSERT_EQ(stampGetObj(s, h, &r), 0);
  };
  auto caches = [&] {
    const AnnObject* o = objects().get(h);
    return std::make_pair(int(o->cacheValid), int(o->winRectValid));
  };
  reset();
  b.colour = 0x00FF0000;
  ASSERT_EQ(stampSetObj(s, 0, h, &b, &r), 0);
  EXPECT_EQ(caches(), std::make_pair(1, 1));
  reset();
  r.fitMode = 8;
  ASSERT_EQ(stampSetObj(s, 0, h, &b, &r), 0);
  EXPECT_EQ(caches(), std::make_pair(1, 0));
  reset();
  std::strcpy(r.reference, "other.png;1");
  ASSERT_EQ(stampSetObj(s, 0, h, &b, &r), 0);
  EXPECT_EQ(caches(), std::make_pair(0, 0));
  EXPECT_EQ(objects().get(h)->bmp->page, 1);
  reset();
  std::strcpy(r.reference, "x;1;2");  // more than one ";": the reference stays
  ASSERT_EQ(stampSetObj(s, 0, h, &b, &r), 0);
  EXPECT_EQ(objects().get(h)->bmp->reference, "other.png");
  reset();
  b.left += 5;
  b.right += 5;  // moved, same size
  ASSERT_EQ(stampSetObj(s, 0, h, &b, &r), 0);
  EXPECT_EQ(caches(), std::make_pair(1, 1));
  EXPECT_EQ(objects().get(h)->rect.left, 105);
}

TEST_F(StampRender, DefaultsKeepTheWholeRecord) {
  _ann_base_record_struct b{};
  _ann_bmp_record_struct r{};
  ASSERT_EQ(stampGetDefault(s, &b, &r), 0);
  EXPECT_EQ(b.type, ANN_TYPE_BITMAP);
  EXPECT_EQ(r.fitMode, 2);
  EXPECT_EQ(r.dwRop, ANN_SRCAND);
  EXPECT_EQ(r.reference[0], 0);
  r.fitMode = 8;
  r.extra[5] = 9;
  std::strcpy(r.reference, "lib/seal.tif");
  ASSERT_EQ(stampSetDefault(s, &b, &r), 0);
  _ann_bmp_record_struct back{};
  ASSERT_EQ(stampGetDefault(s, &b, &back), 0);
  EXPECT_EQ(back.fitMode, 8);
  EXPECT_EQ(back.extra[5], 9);
  EXPECT_STREQ(back.reference, "lib/seal.tif");
  b.type = ANN_TYPE_RECT;
  EXPECT_EQ(stampSetDefault(s, &b, &r), 3);
}

}  // namespace
