// Turning bitmap parts by the page rotation for every format with a pixel
// rotator, stretching before the turn, and the message for other formats.
#include "fixture.h"
#include "raster.h"
#include "surface.h"

using namespace vad32an;
using namespace vad32an_test;

namespace {
class Boxes : public ViewHost {
 public:
  uint32_t windowDC(uint32_t) override { return 0; }
  void releaseDC(uint32_t, uint32_t) override {}
  int logPixelsY(uint32_t) override { return 96; }
  void invalidate(uint32_t, const WinRect&) override {}
  bool isWindow(uint32_t) override { return true; }
  void setFocus(uint32_t) override {}
  void postMessage(uint32_t, uint32_t, uintptr_t, intptr_t) override {}
  void messageBox(const std::string& text, const std::string& caption) override {
    shown.push_back(caption + "|" + text);
  }
  std::vector<std::string> shown;
};

class RotateTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    surface = gdi::newImage(4, 4);
    dc = createSurfaceDC(&surface);
    setViewHost(&boxes);
  }
  void TearDown() override {
    setViewHost(nullptr);
    deleteSurfaceDC(dc);
    SessionTest::TearDown();
  }
  // A target bitmap filled with grey, to see what the turn writes.
  uint32_t grey(int w, int h) {
    QImage t(w, h, QImage::Format_RGB32);
    t.fill(qRgb(128, 128, 128));
    return storeBitmap(t);
  }
  QImage surface;
  uint32_t dc = 0;
  Boxes boxes;
};

// A 3 x 2 source: black at (0, 0) and (2, 1), white elsewhere.
QImage source(QImage::Format f) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(qRgb(255, 255, 255));
  img.setPixel(0, 0, qRgb(0, 0, 0));
  img.setPixel(2, 1, qRgb(0, 0, 0));
  return f == QImage::Format_Mono || f == QImage::Format_Indexed8 ? img.convertToFormat(f, Qt::ThresholdDither)
                                                                   : img.convertToFormat(f);
}
}  // namespace

TEST_F(RotateTest, EveryFormatWithARotatorTurnsClockwise) {
  struct Case {
    QImage::Format format;
    int bits, planes;  // 0: as the image format says
  } cases[] = {{QImage::Format_Mono, 0, 0},     {QImage::Format_Mono, 1, 4},  {QImage::Format_Indexed8, 4, 1},
               {QImage::Format_Indexed8, 0, 0}, {QImage::Format_RGB16, 0, 0}, {QImage::Format_RGB888, 0, 0},
               {QImage::Format_RGB32, 0, 0}};
  for (const Case& c : cases) {
    const uint32_t src = storeBitmap(source(c.format));
    if (c.bits) setBitmapFormat(src, c.bits, c.planes);
    // 90: (x, y) of an image 2 high goes to (1 - y, x).
    const uint32_t t90 = grey(2, 3);
    ASSERT_EQ(RotateBmp(s, dc, src, {0, 0, 2, 1}, t90, {0, 0, 1, 2}, 90, gdi::SRCCOPY), 0) << c.format;
    const QImage& r = *bitmapOf(t90);
    EXPECT_EQ(r.pixel(1, 0), qRgb(0, 0, 0)) << c.format;
    EXPECT_EQ(r.pixel(0, 2), qRgb(0, 0, 0)) << c.format;
    EXPECT_EQ(r.pixel(0, 0), qRgb(255, 255, 255)) << c.format;
    EXPECT_EQ(r.pixel(1, 2), qRgb(255, 255, 255)) << c.format;
    // 180 and 270 into a part of a larger target, the rest untouched.
    const uint32_t t180 = grey(4, 3);
    ASSERT_EQ(RotateBmp(s, dc, src, {0, 0, 2, 1}, t180, {1, 1, 3, 2}, 180, gdi::SRCCOPY), 0);
    EXPECT_EQ(bitmapOf(t180)->pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(bitmapOf(t180)->pixel(3, 2), qRgb(0, 0, 0));
    EXPECT_EQ(bitmapOf(t180)->pixel(0, 0), qRgb(128, 128, 128));
    const uint32_t t270 = grey(2, 3);
    ASSERT_EQ(RotateBmp(s, dc, src, {0, 0, 2, 1}, t270, {0, 0, 1, 2}, 270, gdi::SRCCOPY), 0);
    EXPECT_EQ(bitmapOf(t270)->pixel(0, 2), qRgb(0, 0, 0)) << c.format;
    EXPECT_EQ(bitmapOf(t270)->pixel(1, 0), qRgb(0, 0, 0)) << c.format;
    for (uint32_t h : {src, t90, t180, t270}) deleteBitmap(h);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RotateTest, OtherFormatsAreReportedAndNotTurned) {
  struct Case {
    QImage::Format format;
    int bits, planes;
    const char* text;
  } cases[] = {
      {QImage::Format_ARGB32, 0, 0, "Error|Bitmap format not supported for rotation:\nbmBitsPixel == 32\nbmPlanes == 1"},
      {QImage::Format_RGB32, 8, 3, "Error|Bitmap format not supported for rotation:\nbmBitsPixel == 8\nbmPlanes == 3"},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    const uint32_t src = storeBitmap(source(c.format));
    if (c.bits) setBitmapFormat(src, c.bits, c.planes);
    const uint32_t t = grey(2, 3);
    EXPECT_EQ(RotateBmp(s, dc, src, {0, 0, 2, 1}, t, {0, 0, 1, 2}, 90, gdi::SRCCOPY), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], c.text);
    EXPECT_EQ(bitmapOf(t)->pixel(1, 0), qRgb(128, 128, 128));
    // Without a turn every format is simply copied.
    EXPECT_EQ(RotateBmp(s, dc, src, {0, 0, 2, 1}, t, {0, 0, 2, 1}, 0, gdi::SRCCOPY), 0);
    EXPECT_EQ(bitmapOf(t)->pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(boxes.shown.size(), 1u);
    deleteBitmap(src);
    deleteBitmap(t);
  }
}

TEST_F(RotateTest, ALargerSourceIsStretchedBeforeTheTurnAndTheRopApplies) {
  QImage big(40, 20, QImage::Format_RGB32);
  big.fill(qRgb(255, 0, 0));
  gdi::patBlt(big, 20, 0, 20, 20, gdi::BLACKNESS);  // left half red, right half black
  const uint32_t src = storeBitmap(big);
  const uint32_t t = grey(10, 20);
  ASSERT_EQ(RotateBmp(s, dc, src, {0, 0, 39, 19}, t, {0, 0, 9, 19}, 90, gdi::SRCCOPY), 0);
  // The source's x axis runs down the turned image.
  EXPECT_EQ(bitmapOf(t)->pixel(5, 2), qRgb(255, 0, 0));
  EXPECT_EQ(bitmapOf(t)->pixel(5, 17), qRgb(0, 0, 0));
  // SRCAND onto white: what the note and stamp drawing ask for.
  const uint32_t w = storeBitmap(gdi::newImage(10, 20));
  ASSERT_EQ(RotateBmp(s, dc, src, {0, 0, 39, 19}, w, {0, 0, 9, 19}, 90, gdi::SRCAND), 0);
  EXPECT_EQ(bitmapOf(w)->pixel(5, 2), qRgb(255, 0, 0));
  // Without a DC, or with a bitmap that does not exist, nothing is drawn.
  EXPECT_EQ(RotateBmp(s, 0, src, {0, 0, 39, 19}, t, {0, 0, 9, 19}, 90, gdi::SRCCOPY), 3);
  EXPECT_EQ(RotateBmp(s, dc, 0xDEAD, {0, 0, 39, 19}, t, {0, 0, 9, 19}, 90, gdi::SRCCOPY), 3);
  for (uint32_t h : {src, t, w}) deleteBitmap(h);
}
