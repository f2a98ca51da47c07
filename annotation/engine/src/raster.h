// The drawing surface in GDI's place: raster operations, pattern brushes,
// the XOR rubber band and the shapes of the object images, all on 32-bit
// QImage (Format_RGB32). A one-bit target is drawn a band at a time in RGB32
// and each band reduced to one bit (vad32an_pagedraw.h).
//
// Every image the drawing makes is checked: an image that cannot be had
// (out of memory) throws std::bad_alloc, which the draw routines' entry
// points turn into a failed draw.
#pragma once

#include <QImage>
#include <cstdint>

namespace vad32an::gdi {

enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  NOTSRCCOPY = 0x00330008,
  DSTINVERT = 0x00550009,
  MERGECOPY = 0x00C000CA,
  WHITENESS = 0x00FF0062,
  BLACKNESS = 0x00000042,
};

// A GDI colour from an RGB quad (bytes blue, green, red; the word reads 0x00RRGGBB).
inline QRgb quadToRgb(uint32_t quad) { return 0xFF000000u | (quad & 0x00FFFFFF); }

// A white image of at least 1 x 1 pixels.
QImage newImage(int width, int height);
// `image` itself, made from a non-null one by a copy, conversion, scaling or
// turn; std::bad_alloc when that could not be made (a null image).
QImage checked(QImage image);

// dst(x, y, w, h) = rop(dst, src(sx, sy)); the rectangle is clipped to both
// images. MERGECOPY takes the 8 x 8 pattern with its origin at dst (0, 0).
// False for a raster operation outside the set the engine uses.
bool bitBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, uint32_t rop,
            const QImage* pattern = nullptr);
// WHITENESS, BLACKNESS and DSTINVERT over a rectangle.
bool patBlt(QImage& dst, int x, int y, int w, int h, uint32_t rop);

// 8 x 8 pattern from 64 bytes row by row: a nonzero byte is black, a zero one white.
QImage patternFromBytes(const uint8_t bytes[64]);
enum class Pattern { White, Black, Checkerboard, Sparse };
QImage pattern(Pattern p);

// The dotted R2_XORPEN outline of a gesture rectangle (or line): the pen's
// dots have colour 0 and leave the pixels alone, the gaps between them are
// drawn in the white background colour and invert. Drawn twice, it restores.
void xorDottedRect(QImage& dst, int left, int top, int right, int bottom);
void xorDottedLine(QImage& dst, int x0, int y0, int x1, int y1);

// Rectangle(l, t, r, b) with a PS_INSIDEFRAME pen of the given width (0 or a
// null pen: none) and an optional solid or pattern brush, right and bottom
// exclusive as in GDI.
struct Pen {
  bool null = false;
  int width = 1;
  QRgb colour = 0xFF000000;
};
struct Brush {
  enum Kind { Hollow, Solid, PatternBrush } kind = Hollow;
  QRgb colour = 0xFFFFFFFF;
  const QImage* pattern = nullptr;
};
void rectangle(QImage& dst, int l, int t, int r, int b, const Pen& pen, const Brush& brush);

// Ellipse(l, t, r, b) inscribed in the box (right and bottom exclusive),
// PS_INSIDEFRAME pen and an optional solid brush, as `rectangle`.
void ellipse(QImage& dst, int l, int t, int r, int b, const Pen& pen, const Brush& brush);
// MoveToEx/LineTo with a geometric pen (round ends), and Polygon filled with
// a solid brush and outlined with the pen.
void line(QImage& dst, int x0, int y0, int x1, int y1, const Pen& pen);
void polygon(QImage& dst, const int* xy, int points, const Pen& pen, const Brush& brush);

// Black and white: combine with the pattern (MERGECOPY through a scratch
// image), then the inverse back (NOTSRCCOPY).
void dither(QImage& img, Pattern p);

// The selection copy's image: black with the eight white 9 x 9 handle squares.
// The second form makes only the width x height part starting at (x, y).
QImage selectionCopyImage(int w, int h);
QImage selectionCopyImage(int w, int h, int x, int y, int width, int height);

// One bit per pixel at the end: white stays white, everything else is black
// (index 0 white, 1 black).
QImage reduceToMono(const QImage& rgb);

}  // namespace vad32an::gdi
