// Objects that reach past the page: their cached bitmaps hold only the part
// on the page, pixel for pixel what the whole object has there, for every
// type, both drawing modes, every page rotation and the selection copies;
// an object off the page or far larger than it costs no more than the page;
// a page drawn in bands is the page drawn whole.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "anofile_fixture.h"
#include "fixture.h"
#include "page_fixture.h"
#include "pagedraw.h"
#include "sandbox.h"
#include "surface.h"

using namespace vad32an;

namespace {

// A bitmap session (no window: stamps load their images at once) over a
// 640 x 480 page turned by `rotation`, drawing in colour (bitmap 524) or
// black and white (bitmap 500).
constexpr int16_t kPageW = 640, kPageH = 480;
class PageCut : public ::testing::Test {
 protected:
  void SetUp() override {
    setBitmapHost(&bitmaps);
    anotest::png(30, 10, box.path("seal.png"));
  }
  void TearDown() override {
    close();
    setBitmapHost(nullptr);
  }
  void open(int16_t rotation, bool mono) {
    close();
    _ann_env_struct e = vad32an_test::pageEnv(rotation);
    const bool turned = rotation == 90 || rotation == 270;
    e.imageWidth = kPageW;
    e.imageHeight = kPageH;
    e.scaledWidth = turned ? kPageH : kPageW;
    e.scaledHeight = turned ? kPageW : kPageH;
    e.hWnd = 0;
    e.hBitmap = mono ? 500 : 524;
    e.clientWidth = e.scaledWidth;
    e.clientHeight = e.scaledHeight;
    page = QImage(e.scaledWidth, e.scaledHeight, QImage::Format_RGB32);
    page.fill(0xFFFFFFFF);
    dc = createSurfaceDC(&page);
    s = an_AnnotationInit(&e);
    ASSERT_GE(s, 0);
    sessionAt(s).filePages = 1;
  }
  void close() {
    if (s >= 0) an_AnnotationShutdown(s, dc);
    s = -1;
    if (dc) deleteSurfaceDC(dc);
    dc = 0;
  }

  // One object of each kind; `kind` indexes kKinds.
  uint32_t add(int kind, const WinRect& r) {
    _ann_base_record_struct b{};
    b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
    b.opaque = 1;
    switch (kind) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // Default highlight, black-out, white-out, hollow rectangle.
        _ann_rect_record_struct rr{};
        an_GetRectDefaultObj(s, &b, &rr);
        b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
        rr.width = 3;
        if (kind == 1 || kind == 2) {
          b.type = ANN_TYPE_WHITEOUT;
          b.colour = rr.fillColour = kind == 1 ? 0 : 0x00FFFFFF;
        } else if (kind == 3) {
          b.type = ANN_TYPE_RECT;
          b.colour = 0x000000FF;
          rr.filled = 0;
        }
        return an_AddRectObj(s, dc, &b, &rr);
      }
      case 4:
      case 5: {
        b.type = ANN_TYPE_CIRCLE;
        b.colour = 0x0000FF00;
        _ann_circ_record_struct c{};
        c.size = 32;
        c.width = 2;
        c.filled = kind == 4;
        c.fillColour = 0x00FF0000;
        c.dwRop = ANN_SRCCOPY;
        return an_AddCircObj(s, dc, &b, &c);
      }
      case 6:
      case 7: {
        b.type = ANN_TYPE_ARROW;
        b.colour = 0;
        b.opaque = 0;
        _ann_arow_record_struct a{};
        a.size = 32;
        a.type = kind == 6 ? 4 : 3;
        a.width = 3;
        a.direction = kind == 6 ? -12 : 3;
        a.dwRop = ANN_SRCAND;
        return an_AddArowObj(s, dc, &b, &a);
      }
      case 8:
      case 9: {
        b.type = ANN_TYPE_POSTIT;
        b.colour = 0;
        _ann_post_record_struct p{};
        p.size = sizeof p;
        p.word0 = 1;
        p.width = 2;
        p.Border_width = 3;
        p.Just = 1;
        p.font.lfHeight = 8;
        p.font.lfWeight = 700;
        std::strcpy(p.font.lfFaceName, "Liberation Sans");
        p.textColour = 0x000000FF;
        p.fillColour = 0x0000FFFF;
        p.dwRop = ANN_SRCCOPY;
        p.rotation = kind == 8 ? 0 : 90;
        const char* text = "Cut by the page\nand drawn the same";
        p.textLength = uint16_t(std::strlen(text));
        return an_AddPostObj(s, dc, &b, &p, text);
      }
      default: {
        b.type = ANN_TYPE_BITMAP;
        b.colour = 0;
        _ann_bmp_record_struct m{};
        m.size = 364;
        m.fitMode = kind == 10 ? 1 : 8;
        m.rotation = kind == 10 ? 0 : 90;
        m.dwRop = ANN_SRCAND;
        std::strcpy(m.reference, box.path("seal.png").c_str());
        return an_AddBmpObj(s, dc, &b, &m);
      }
    }
  }
  static constexpr int kKinds = 12;

  vad32an_test::FakeBitmaps bitmaps;
  ulvtest::Sandbox box;
  QImage page;
  uint32_t dc = 0;
  int16_t s = -1;
};

// The object's bitmaps as whole images of its window rectangle: the part
// they hold placed at its corner, the rest black (0 outside any bitmap).
std::vector<QImage> wholeImages(const AnnObject& o) {
  std::vector<QImage> out;
  for (int i : {1, 2}) {
    const QImage* img = bitmapOf(o.devObjects[i]);
    QImage whole(o.winRect.right - o.winRect.left + 1, o.winRect.bottom - o.winRect.top + 1, QImage::Format_RGB32);
    whole.fill(0);
    if (img && !isEmpty(o.imagePart))
      for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x)
          whole.setPixel(x + o.imagePart.left - o.winRect.left, y + o.imagePart.top - o.winRect.top, img->pixel(x, y));
    out.push_back(img ? whole : QImage());
  }
  return out;
}

// Where, relative to a reference place well inside the page, the same
// object is put: cut at each edge and corner of the page, or off it.
struct Place {
  const char* what;
  int32_t left, top;
};
constexpr int32_t kW = 237, kH = 161;
const Place kPlaces[] = {
    {"left", -101, 100},        {"top", 250, -57},         {"right", kPageW - 93, 200},
    {"bottom", 30, kPageH - 45}, {"top left", -150, -90}, {"bottom right", kPageW - 200, kPageH - 30},
    {"off the page", 4000, 300},
};

}  // namespace

TEST_F(PageCut, APartOnThePageHoldsTheSamePixelsAsTheWholeObject) {
  for (const bool mono : {false, true})
    for (const int16_t rotation : {0, 90, 180, 270}) {
      open(rotation, mono);
      for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(std::string(mono ? "one bit" : "colour") + ", rotation " + std::to_string(rotation) +
                     ", kind " + std::to_string(kind));
        const uint32_t ref = add(kind, {200, 150, 200 + kW, 150 + kH});
        ASSERT_NE(ref, 0u);
        const AnnObject& whole = *objects().get(ref);
        ASSERT_EQ(whole.imagePart, whole.winRect) << "the reference lies on the page";
        const std::vector<QImage> want = wholeImages(whole);
        for (const Place& p : kPlaces) {
          const uint32_t h = add(kind, {p.left, p.top, p.left + kW, p.top + kH});
          ASSERT_NE(h, 0u) << p.what;
          const AnnObject& o = *objects().get(h);
          ASSERT_EQ(o.rect.right - o.rect.left, kW) << p.what << ": a note that grew is no match";
          ASSERT_EQ(o.rect.bottom - o.rect.top, kH) << p.what;
          const QImage* img = bitmapOf(o.devObjects[1]);
          ASSERT_NE(img, nullptr) << p.what;
          if (isEmpty(o.imagePart)) {
            EXPECT_EQ(img->size(), QSize(1, 1)) << p.what << ": nothing is drawn off the page";
            continue;
          }
          EXPECT_NE(o.imagePart, o.winRect) << p.what << ": cut by the page";
          const std::vector<QImage> got = wholeImages(o);
          for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(got[size_t(i)].isNull(), want[size_t(i)].isNull()) << p.what;
            if (got[size_t(i)].isNull()) continue;
            int differ = 0;
            for (int y = o.imagePart.top; y <= o.imagePart.bottom; ++y)
              for (int x = o.imagePart.left; x <= o.imagePart.right; ++x) {
                const int wx = x - o.winRect.left, wy = y - o.winRect.top;
                if (got[size_t(i)].pixel(wx, wy) != want[size_t(i)].pixel(wx, wy) && differ++ < 3)
                  ADD_FAILURE() << p.what << " bitmap " << i + 1 << " at " << wx << "," << wy;
              }
            EXPECT_EQ(differ, 0) << p.what << " bitmap " << i + 1;
          }
        }
        // The selection copies (their handle images) are cut the same way.
        ASSERT_GT(an_SelectRegion(s, dc, nullptr), 1);
        const AnnObject* refCopy = nullptr;
        for (uint32_t c = sessionAt(s).current; c; c = objects().get(c)->next)
          if (objects().get(c)->original == ref) refCopy = objects().get(c);
        ASSERT_NE(refCopy, nullptr);
        const QImage handles = wholeImages(*refCopy)[0];
        for (uint32_t c = sessionAt(s).current; c; c = objects().get(c)->next) {
          const AnnObject& copy = *objects().get(c);
          if (isEmpty(copy.imagePart) || copy.original == ref) continue;
          const QImage got = wholeImages(copy)[0];
          for (int y = copy.imagePart.top; y <= copy.imagePart.bottom; ++y)
            for (int x = copy.imagePart.left; x <= copy.imagePart.right; ++x) {
              const int wx = x - copy.winRect.left, wy = y - copy.winRect.top;
              ASSERT_EQ(got.pixel(wx, wy), handles.pixel(wx, wy)) << "a copy's handles at " << wx << "," << wy;
            }
        }
        an_DeleteSelectedAnnotations(s, dc);
      }
    }
}

// However large an object's rectangle, its bitmaps and its saved background
// are no larger than the page; far off the page they are a single pixel.
TEST_F(PageCut, DrawingWorkIsBoundedByThePage) {
  open(0, false);
  for (int kind = 0; kind < kKinds; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const uint32_t huge = add(kind, {-2000, -2000, 6000, 6000});
    const uint32_t far = add(kind, {3000, 500, 7000, 4500});
    ASSERT_NE(huge, 0u);
    ASSERT_NE(far, 0u);
    const int32_t client[4] = {0, 0, kPageW, kPageH};
    ASSERT_EQ(an_AnnotationInvalidate(s, dc, client, 0), 0);
    for (uint32_t h : {huge, far}) {
      const AnnObject& o = *objects().get(h);
      for (int i : {1, 2, 3}) {
        const QImage* img = bitmapOf(o.devObjects[i]);
        if (!img) continue;
        EXPECT_LE(img->width(), kPageW + 8) << "bitmap " << i;
        EXPECT_LE(img->height(), kPageH + 8) << "bitmap " << i;
        if (h == far) EXPECT_EQ(img->size(), QSize(1, 1)) << "bitmap " << i;
      }
    }
    an_SelectRegion(s, dc, nullptr);
    an_DeleteSelectedAnnotations(s, dc);
  }
}

// A page drawn a band at a time, however small the bands, is the page drawn
// whole: every kind at once, overlapping one another and the page's own
// black, cut by the page's edges, in both modes and every rotation.
TEST_F(PageCut, APageDrawnInBandsIsThePageDrawnWhole) {
  const WinRect places[] = {{200, 150, 437, 311}, {150, 120, 400, 260}, {-101, 100, 136, 261},
                            {250, -57, 487, 104}, {kPageW - 93, 200, kPageW + 144, 361}, {30, kPageH - 45, 267, kPageH + 116},
                            {-150, -90, 87, 71},  {310, 20, 560, 470}, {-300, -300, 1200, 1000}};
  for (const bool mono : {false, true})
    for (const int16_t rotation : {0, 90, 180, 270}) {
      open(rotation, mono);
      // The page's own black: a block, a line and a dot.
      gdi::patBlt(page, 100, 100, 300, 40, gdi::BLACKNESS);
      gdi::patBlt(page, 0, 333, page.width(), 1, gdi::BLACKNESS);
      gdi::patBlt(page, 17, 19, 1, 1, gdi::BLACKNESS);
      const QImage before = page.copy();
      for (int kind = 0; kind < kKinds; ++kind) {
        const WinRect& r = places[size_t(kind) % std::size(places)];
        ASSERT_NE(add(kind, {r.left + 13 * kind, r.top + 7 * kind, r.right + 13 * kind, r.bottom + 7 * kind}), 0u);
      }
      // The objects drawn as they came in, over the whole page at once.
      const QImage whole = mono ? gdi::reduceToMono(page) : page.copy();
      for (const int64_t bandPixels : {int64_t(1) << 20, int64_t(4000), int64_t(777)}) {
        SCOPED_TRACE(std::string(mono ? "one bit" : "colour") + ", rotation " + std::to_string(rotation) +
                     ", bands of " + std::to_string(bandPixels) + " pixels");
        QImage banded = mono ? gdi::reduceToMono(before) : before.copy();
        ASSERT_EQ(drawPageObjects(s, banded, bandPixels), 0);
        ASSERT_EQ(banded.format(), whole.format());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
          for (int x = 0; x < whole.width(); ++x)
            if (banded.pixel(x, y) != whole.pixel(x, y) && differ++ < 3) ADD_FAILURE() << "at " << x << "," << y;
        EXPECT_EQ(differ, 0);
      }
    }
}
