// Text in GDI's place: MulDiv, font metrics, mapping, TextOutA,
// justification and the memory metafile.
#include <gtest/gtest.h>

#include <cstring>

#include "font.h"
#include "mapping.h"
#include "metafile.h"
#include "textout.h"

using namespace vad32an::gdi;

namespace {

// The sign of the height matters to callers: negative asks for an em of that size, positive for a
// whole cell including the internal leading.
LogFont arial(int32_t height, int weight = 400) {
  LogFont f;
  f.lfHeight = height;
  f.lfWeight = weight;
  std::strcpy(f.lfFaceName, "Arial");
  return f;
}

// Forces alpha to opaque on both sides, so only the colour channels are compared. The match is
// exact, so blended pixels at glyph edges are not counted.
int countPixels(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) | 0xFF000000) == (colour | 0xFF000000);
  return n;
}

// Leftmost and rightmost columns holding a pixel other than `background`.
std::pair<int, int> inkColumns(const QImage& img, QRgb background) {
  // The start values lie outside the image, so an image without ink returns lo = width and hi =
  // -1, with lo greater than hi.
  int lo = img.width(), hi = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) | 0xFF000000) != (background | 0xFF000000)) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

}  // namespace

// In the last case the product is 2^32 and the quotient 2^31, one more than an int32_t can hold,
// so the answer is -1. The same -1 reports a zero divisor, so it cannot be told apart from a true
// result of -1.
TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesZeroDivisor) {
  struct Case {
    int32_t a, b, c, want;
  } cases[] = {
      {10, 204, 72, 28},   // 28.33
      {12, 300, 72, 50},   // 50.0
      {10, 96, 72, 13},    // 13.33
      {3, 1, 2, 2},        // 1.5 up
      {-3, 1, 2, -2},      // -1.5 away from zero
      {3, -1, 2, -2},
      {-3, -1, -2, -2},
      {7, 5, 0, -1},
      {0x40000000, 4, 2, -1},  // beyond 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Fonts, ArialIsServedAndFollowsGdiHeightRules) {
  // A negative height is the em: the internal leading is what the cell adds.
  auto em = Font::create(arial(-28), -28);
  ASSERT_TRUE(em) << "no font file for Arial (fonts-liberation2)";
  const TextMetric& m = em->metrics();
  EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
  EXPECT_EQ(m.tmInternalLeading, m.tmHeight - 28);
  EXPECT_GT(m.tmInternalLeading, 0);
  EXPECT_GE(m.tmExternalLeading, 0);
  // A positive height is the cell.
  auto cell = Font::create(arial(40), 40);
  ASSERT_TRUE(cell);
  // Allows one pixel, because a cell height has to be met by a font size whose ascent and descent
  // are whole pixels.
  EXPECT_NEAR(cell->metrics().tmHeight, 40, 1);
  // Arial's proportions: an 'm' is wider than an 'i', a bold 'm' wider still.
  EXPECT_GT(em->width('m'), em->width('i'));
  auto bold = Font::create(arial(-28, 700), -28);
  ASSERT_TRUE(bold);
  EXPECT_GT(bold->width('m') + bold->width('a'), em->width('m') + em->width('a'));
}

TEST(Mapping, AnisotropicScalesAndPlacesTheWindowOrigin) {
  // The second argument stretches the vertical scale relative to the first: 50 % across, and 50 %
  // of 200 % = 100 % down.
  Mapping m = Mapping::noteScale(50, 200);  // viewport 50 x 100 for window 100 x 100
  EXPECT_EQ(m.toDeviceX(100), 50);
  EXPECT_EQ(m.toDeviceY(100), 100);
  EXPECT_EQ(m.toLogicalX(50), 100);
  EXPECT_EQ(m.widthToDevice(7), 4);  // 3.5 rounds up
  // The offset is given in device pixels, so logical 0 lands on 10 on both axes even though their
  // scales differ.
  m.setWindowOrgAtDevice(-10, -10);
  EXPECT_EQ(m.toDeviceX(0), 10);
  EXPECT_EQ(m.toDeviceY(0), 10);
  const Mapping text;
  EXPECT_EQ(text.toDeviceX(123), 123);
}

TEST(TextOut, OpaqueCellsTakeTheBackgroundAndTransparentOnesDoNot) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    QImage img(200, 60, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    DrawContext dc(&img);
    ASSERT_TRUE(dc.selectFont(arial(-20)));
    dc.setBkMode(mode);
    dc.setBkColor(0xFFFFFF00);
    dc.setTextColor(0xFF000000);
    dc.textOut(5, 5, "Hello");
    const int yellow = countPixels(img, 0xFFFFFF00);
    // The em is 20 pixels, so the text's cells cover at least 20 times its extent. Glyphs hide
    // part of that, hence the demand for only half of it in yellow.
    if (mode == OPAQUE)
      EXPECT_GT(yellow, 20 * dc.textExtent("Hello") / 2);
    else
      EXPECT_EQ(yellow, 0);
    EXPECT_GT(countPixels(img, 0xFF000000), 0) << "no glyph written";
    const auto [lo, hi] = inkColumns(img, 0xFFFFFFFF);
    EXPECT_GE(lo, 5);
    EXPECT_LE(hi, 5 + dc.textExtent("Hello"));
  }
}

// Seven extra units over two blanks split into 4 and 3. Writing text uses up the blanks' shares
// and measuring does not, so the first textExtent leaves the full 7 for the textOut that follows.
// Setting (0, 0) drops whatever is left over.
TEST(TextOut, JustificationSpreadsTheExtraOverTheBlanksThenEnds) {
  DrawContext dc;
  ASSERT_TRUE(dc.selectFont(arial(-20)));
  const int32_t plain = dc.textExtent("a b c"), blankC = dc.textExtent(" c");
  dc.setTextJustification(7, 2);
  EXPECT_EQ(dc.textExtent("a b c"), plain + 7);
  // Written in two calls: the first blank takes the odd unit (4), the second the rest (3).
  dc.textOut(0, 0, "a b");
  EXPECT_EQ(dc.textExtent(" c"), blankC + 3);
  dc.setTextJustification(0, 0);
  EXPECT_EQ(dc.textExtent("a b c"), plain);
}

// At 50 % a logical height of 40 is 20 pixels, the same glyphs as in the unscaled context, but the
// results are converted back to logical units and so double. One pixel is two logical units, hence
// the tolerance of 2.
TEST(TextOut, MeasuresInLogicalUnitsThroughTheMapping) {
  DrawContext full;
  ASSERT_TRUE(full.selectFont(arial(-20)));
  DrawContext half;
  half.mapping() = Mapping::noteScale(50, 100);
  ASSERT_TRUE(half.selectFont(arial(-40)));  // realised 20 pixels high
  EXPECT_NEAR(half.textExtent("Hello world"), 2 * full.textExtent("Hello world"), 2);
  EXPECT_NEAR(half.textMetrics().tmHeight, 2 * full.textMetrics().tmHeight, 2);
}

TEST(Metafile, RecordsOnceAndReplaysAtTheContextsScale) {
  Metafile mf;
  mf.selectFont(arial(-20));
  mf.setBkMode(TRANSPARENT);
  mf.setTextColor(0xFF000000);
  mf.textOut(0, 0, "Replay");
  mf.polygon({{0, 30}, {20, 30}, {20, 39}, {0, 39}}, 0xFF0000FF);
  EXPECT_EQ(mf.texts(), std::vector<std::string>{"Replay"});
  // Plays the same recording into a fresh image at the given percentage and returns the ink's
  // width and the count of blue pixels.
  auto span = [&](int scale) {
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    DrawContext dc(&img);
    dc.mapping() = Mapping::noteScale(scale, 100);
    mf.play(dc);
    // The playing restores the context it was given.
    EXPECT_EQ(dc.textColor(), 0xFF000000u);
    const int blue = countPixels(img, 0xFF0000FF);
    const auto [lo, hi] = inkColumns(img, 0xFFFFFFFF);
    return std::make_pair(hi - lo, blue);
  };
  const auto [w100, blue100] = span(100);
  const auto [w200, blue200] = span(200);
  // Doubling the scale doubles widths but quadruples the polygon's area. The tolerances absorb
  // glyph widths and polygon edges being rounded to whole pixels.
  EXPECT_NEAR(w200, 2 * w100, 6);
  EXPECT_NEAR(blue200, 4 * blue100, blue100 / 2);
}

// The saved state includes the mapping as well as the colours. Restoring a level uses it up, so a
// second restore to the same level is refused.
TEST(TextOut, SaveAndRestoreBringBackTheState) {
  DrawContext dc;
  dc.setTextColor(0xFF112233);
  const int level = dc.saveDC();
  dc.setTextColor(0xFF445566);
  dc.mapping() = Mapping::noteScale(200, 100);
  EXPECT_TRUE(dc.restoreDC(level));
  EXPECT_EQ(dc.textColor(), 0xFF112233u);
  EXPECT_EQ(dc.mapping().mode, MM_TEXT);
  EXPECT_FALSE(dc.restoreDC(level));
}
