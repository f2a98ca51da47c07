// Small golden renders of the raster layer and the rectangle family.
#include <gtest/gtest.h>

#include "raster.h"
#include "rectdraw.h"

using namespace vad32an;
using namespace vad32an::gdi;

namespace {
// A white page with a black glyph at (40..49, 40..49).
QImage pageWithGlyph() {
  QImage page = newImage(100, 100);
  patBlt(page, 40, 40, 10, 10, BLACKNESS);
  return page;
}

// The record's own operation is set to SRCAND for every type. It need not be the one used:
// paintOver asks rectanglePaintRop, which answers SRCPAINT for a white-out in black and white.
AnnObject rectObject(uint16_t type, uint32_t colour, uint32_t fill, uint16_t opaque) {
  AnnObject o;
  o.objType = type;
  o.colour = colour;
  o.opaque = opaque;
  o.rec.width = 1;
  o.rec.filled = 1;
  o.rec.fillColour = fill;
  o.rec.dwRop = SRCAND;
  return o;
}

// The image is painted with its corner at page (0, 0), so a pixel has the same coordinates in the
// page and in the object's image. With the 10-pixel band, the 80 x 80 image covers 10 to 69 each
// way.
QImage paintOver(const AnnObject& o, bool mono) {
  QImage page = pageWithGlyph();
  const ObjectImages img = renderRectangle(o, 80, 80, 1, mono);
  paintImages(page, 0, 0, img, rectanglePaintRop(o, mono));
  return page;
}
}  // namespace

// White paper ANDed with the fill gives the fill, 255, 194, 255, and the black glyph ANDed with
// anything stays 0. Red and blue are equal here, so a swapped byte order would not show.
TEST(Render, DefaultHighlightKeepsTheGlyphAndTintsThePaper) {
  const QImage page = paintOver(rectObject(ANN_TYPE_HILITE, 0, 0x00FFC2FF, 0), false);
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(30, 30), qRgb(255, 194, 255));
  EXPECT_EQ(page.pixel(10, 30), qRgb(0, 0, 0));  // the frame, in the object colour
  EXPECT_EQ(page.pixel(5, 5), qRgb(255, 255, 255));  // the 10-pixel band leaves the page alone
}

TEST(Render, WhiteOutAndBlackOutCoverThePageInBothModes) {
  for (bool mono : {false, true}) {
    const QImage white = paintOver(rectObject(ANN_TYPE_WHITEOUT, 0x00FFFFFF, 0x00FFFFFF, 1), mono);
    const QImage black = paintOver(rectObject(ANN_TYPE_WHITEOUT, 0, 0, 1), mono);
    // 45 lies on the glyph, where only the white-out has something to hide; 12 and 69 lie on paper
    // near the two ends of the rectangle, where only the black-out does.
    for (int p : {12, 45, 69}) {
      EXPECT_EQ(white.pixel(p, p), qRgb(255, 255, 255)) << mono << " " << p;
      EXPECT_EQ(black.pixel(p, p), qRgb(0, 0, 0)) << mono << " " << p;
    }
    EXPECT_EQ(white.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(black.pixel(5, 5), qRgb(255, 255, 255));
  }
  // One bit needs no copy to cover the page: OR with white gives white and AND with black gives
  // black, whatever was there.
  const AnnObject w = rectObject(ANN_TYPE_WHITEOUT, 0x00FFFFFF, 0x00FFFFFF, 1);
  EXPECT_EQ(rectanglePaintRop(w, true), SRCPAINT);
  EXPECT_EQ(rectanglePaintRop(rectObject(ANN_TYPE_WHITEOUT, 0, 0, 1), true), SRCAND);
}

TEST(Render, MonochromeHighlightIsTheSparsePatternOverThePage) {
  const QImage page = paintOver(rectObject(ANN_TYPE_HILITE, 0, 0x00FFC2FF, 0), true);
  EXPECT_EQ(page.pixel(45, 45), qRgb(0, 0, 0));
  int black = 0;
  // This cell starts at a multiple of 8 and lies clear of the frame and the glyph, so its dots are
  // the pattern's own (0, 0) and (4, 4). The count catches extra dots that the two pixel checks
  // would miss.
  for (int y = 16; y < 24; ++y)
    for (int x = 16; x < 24; ++x) black += page.pixel(x, y) == qRgb(0, 0, 0);
  EXPECT_EQ(black, 2);  // two dots per 8 x 8 cell
  EXPECT_EQ(page.pixel(16, 16), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(20, 20), qRgb(0, 0, 0));
}

TEST(Render, XorDrawingsTwiceLeaveThePageUnchanged) {
  const QImage before = pageWithGlyph();
  QImage page = before;
  const QImage handles = selectionCopyImage(60, 50);
  bitBlt(page, 20, 25, handles.width(), handles.height(), &handles, 0, 0, SRCINVERT);
  EXPECT_NE(page, before);
  EXPECT_EQ(page.pixel(20, 25), qRgb(0, 0, 0));  // a corner square inverts white paper
  bitBlt(page, 20, 25, handles.width(), handles.height(), &handles, 0, 0, SRCINVERT);
  EXPECT_EQ(page, before);
  // Both shapes must put their dots in the same places on each call, or the second pass would
  // leave marks. Where they cross, XOR gives the same result in any order.
  xorDottedRect(page, 10, 10, 60, 70);
  xorDottedLine(page, 90, 5, 30, 95);
  EXPECT_NE(page, before);
  xorDottedRect(page, 10, 10, 60, 70);
  xorDottedLine(page, 90, 5, 30, 95);
  EXPECT_EQ(page, before);
}

TEST(Render, PatternsAndRasterOperations) {
  const QImage checker = pattern(Pattern::Checkerboard);
  EXPECT_EQ(checker.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(checker.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(checker.pixel(1, 1), qRgb(0, 0, 0));
  const QImage sparse = pattern(Pattern::Sparse);
  int dots = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dots += sparse.pixel(x, y) == qRgb(0, 0, 0);
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(sparse.pixel(4, 4), qRgb(0, 0, 0));

  QImage src = newImage(4, 1);
  src.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
  struct Case {
    // Worked on the red byte 0x12: AND 0xF0 gives 0x10, OR 0x01 gives 0x13, XOR 0xFF gives 0xED,
    // and NOTSRCCOPY gives 0xED without using the target.
    uint32_t rop;
    QRgb dst, expected;
  } cases[] = {{SRCCOPY, qRgb(1, 2, 3), qRgb(0x12, 0x34, 0x56)},
               {SRCAND, qRgb(0xF0, 0xF0, 0xF0), qRgb(0x10, 0x30, 0x50)},
               {SRCPAINT, qRgb(0x01, 0x01, 0x01), qRgb(0x13, 0x35, 0x57)},
               {SRCINVERT, qRgb(0xFF, 0xFF, 0xFF), qRgb(0xED, 0xCB, 0xA9)},
               {NOTSRCCOPY, qRgb(0, 0, 0), qRgb(0xED, 0xCB, 0xA9)}};
  for (const Case& c : cases) {
    QImage d = newImage(1, 1);
    d.setPixel(0, 0, c.dst);
    ASSERT_TRUE(bitBlt(d, 0, 0, 1, 1, &src, 0, 0, c.rop));
    EXPECT_EQ(d.pixel(0, 0), c.expected) << std::hex << c.rop;
  }
  // MERGECOPY keeps the pattern's origin at the target's (0, 0).
  QImage d = newImage(10, 1);
  QImage white = newImage(10, 1);
  // With a white source the result is the pattern itself. Target x = 2 takes checker pixel 2,
  // black; counted from the blit's left edge it would be pixel 1, white.
  bitBlt(d, 1, 0, 9, 1, &white, 0, 0, MERGECOPY, &checker);
  EXPECT_EQ(d.pixel(2, 0), qRgb(0, 0, 0));
  EXPECT_EQ(d.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_FALSE(bitBlt(d, 0, 0, 1, 1, &src, 0, 0, 0x00AA0029));
  // Blits are clipped to both images.
  EXPECT_TRUE(bitBlt(d, -5, -5, 100, 100, &src, 0, 0, SRCCOPY));
  const QImage mono = reduceToMono(pageWithGlyph());
  EXPECT_EQ(mono.format(), QImage::Format_Mono);
  // A set bit means black in the reduced page, so the glyph reads 1 and the paper 0.
  EXPECT_EQ(mono.pixelIndex(45, 45), 1);
  EXPECT_EQ(mono.pixelIndex(5, 5), 0);
}
