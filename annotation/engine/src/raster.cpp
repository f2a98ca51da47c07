// Raster operations and shapes on Format_RGB32.
#include "raster.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vad32an::gdi {

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Trims the rectangle to the target and, if there is one, the source, moving both origins together
// so that each remaining pixel keeps its partner. With x = -3, w = 10, sx = 0 the result is x = 0,
// w = 7, sx = 3. False means nothing is left to draw.
bool clip(const QImage& dst, int& x, int& y, int& w, int& h, const QImage* src, int& sx, int& sy) {
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  if (src) {
    // A negative source origin pushes the target origin forward: sx = -2 moves x right by 2 and
    // shortens w by 2. The target step above only raises sx and this one only raises x, so neither
    // undoes the other.
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    w = std::min(w, src->width() - sx);
    h = std::min(h, src->height() - sy);
  }
  // The far edges are trimmed last because they depend on the final x and y.
  w = std::min(w, dst.width() - x);
  h = std::min(h, dst.height() - y);
  return w > 0 && h > 0;
}

// Inverting or XORing opaque pixels clears the top byte, so those cases set it again; AND and OR
// of opaque pixels keep it at 0xFF.
inline QRgb op(uint32_t rop, QRgb d, QRgb s, QRgb p) {
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return (d ^ s) | 0xFF000000;
    case NOTSRCCOPY: return ~s | 0xFF000000;
    case MERGECOPY: return s & p;
    default: return d;
  }
}
}  // namespace

// Sizes of zero or less become 1, so a null image here means a failed creation and not an empty
// request. A new QImage has undefined pixels, hence the fill.
QImage newImage(int width, int height) {
  QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  if (img.isNull()) throw std::bad_alloc();
  img.fill(kWhite);
  return img;
}

QImage checked(QImage image) {
  if (image.isNull()) throw std::bad_alloc();
  return image;
}

// The operation and its pattern are checked before clipping, so an unsupported call returns false
// even when its rectangle lies off the image. Operations without a source go to patBlt before src
// is tested and may pass null.
bool bitBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, uint32_t rop,
            const QImage* pat) {
  switch (rop) {
    case SRCCOPY: case SRCPAINT: case SRCAND: case SRCINVERT: case NOTSRCCOPY: break;
    case MERGECOPY:
      if (!pat) return false;
      break;
    case WHITENESS: case BLACKNESS: case DSTINVERT: return patBlt(dst, x, y, w, h, rop);
    default: return false;
  }
  if (!src) return false;
  // Being clipped away entirely counts as success.
  if (!clip(dst, x, y, w, h, src, sx, sy)) return true;
  // Copy first when source and target are one image and the areas overlap.
  const QImage copy = (src == &dst) ? checked(src->copy()) : QImage();
  // Only the very same QImage needs the copy. Another one that shares its pixel data with dst is
  // unaffected, since dst.scanLine detaches dst before the write.
  const QImage& s = src == &dst ? copy : *src;
  // One loop per operation: the blits of every paint run through here.
  auto rows = [&](auto pixel) {
    for (int j = 0; j < h; ++j) {
      QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x;
      const QRgb* sl = reinterpret_cast<const QRgb*>(s.constScanLine(sy + j)) + sx;
      for (int i = 0; i < w; ++i) d[i] = pixel(d[i], sl[i], x + i, y + j);
    }
  };
  switch (rop) {
    case SRCCOPY:
      // memcpy needs areas that do not overlap; the copy made above for a blit within one image
      // ensures that.
      for (int j = 0; j < h; ++j)
        std::memcpy(reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x,
                    reinterpret_cast<const QRgb*>(s.constScanLine(sy + j)) + sx, size_t(w) * sizeof(QRgb));
      break;
    case SRCPAINT: rows([](QRgb d, QRgb v, int, int) { return d | v; }); break;
    case SRCAND: rows([](QRgb d, QRgb v, int, int) { return d & v; }); break;
    case SRCINVERT: rows([](QRgb d, QRgb v, int, int) { return (d ^ v) | 0xFF000000; }); break;
    case MERGECOPY:
      for (int j = 0; j < h; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x;
        const QRgb* sl = reinterpret_cast<const QRgb*>(s.constScanLine(sy + j)) + sx;
        // The pattern repeats every 8 pixels from the target's corner, so target pixel (10, 13)
        // takes pattern pixel (2, 5) and adjoining blits show no seam. Clipping has made x and y
        // non-negative by now.
        const QRgb* p = reinterpret_cast<const QRgb*>(pat->constScanLine((y + j) & 7));
        for (int i = 0; i < w; ++i) d[i] = sl[i] & p[(x + i) & 7];
      }
      break;
    // Of the operations let through above, only NOTSRCCOPY gets here.
    default: rows([rop](QRgb d, QRgb v, int, int) { return op(rop, d, v, 0); }); break;
  }
  return true;
}

bool patBlt(QImage& dst, int x, int y, int w, int h, uint32_t rop) {
  if (rop != WHITENESS && rop != BLACKNESS && rop != DSTINVERT) return false;
  // Placeholders for clip, which shifts them even without a source; their values are not used.
  int sx = 0, sy = 0;
  if (!clip(dst, x, y, w, h, nullptr, sx, sy)) return true;
  for (int j = 0; j < h; ++j) {
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x;
    for (int i = 0; i < w; ++i)
      d[i] = rop == WHITENESS ? kWhite : rop == BLACKNESS ? kBlack : (~d[i] | 0xFF000000);
  }
  return true;
}

// Bytes run along the rows while setPixel takes the column first: byte 12 is column 4 of row 1.
QImage patternFromBytes(const uint8_t bytes[64]) {
  QImage img(8, 8, QImage::Format_RGB32);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) img.setPixel(c, r, bytes[r * 8 + c] ? kBlack : kWhite);
  return img;
}

QImage pattern(Pattern p) {
  uint8_t b[64] = {};
  switch (p) {
    case Pattern::White: break;
    case Pattern::Black: std::fill(b, b + 64, 1); break;
    // Even rows are black at columns 0, 2, 4, 6 and odd rows at 1, 3, 5, 7; as 8 is even, the
    // pattern tiles without a break.
    case Pattern::Checkerboard:
      for (int r = 0; r < 8; ++r)
        for (int c = r % 2; c < 8; c += 2) b[r * 8 + c] = 1;
      break;
    // Two black pixels in 64, at (0, 0) and (4, 4), which makes staggered rows when tiled.
    case Pattern::Sparse:
      b[0] = 1;
      b[36] = 1;
      break;
  }
  return patternFromBytes(b);
}

void xorDottedLine(QImage& dst, int x0, int y0, int x1, int y1) {
  // Bresenham; every second pixel is a gap in the white background colour.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  // dy is held negative, so the error term starts at dx + dy. n counts the pixels along the line.
  int err = dx + dy, n = 0;
  for (;;) {
    // n++ comes first so that it also counts pixels off the image; otherwise the dots would shift
    // with the clipping and a second drawing might not restore the first. A line from x = 0 to 4
    // inverts 1 and 3.
    if ((n++ & 1) && x0 >= 0 && y0 >= 0 && x0 < dst.width() && y0 < dst.height()) {
      QRgb* px = reinterpret_cast<QRgb*>(dst.scanLine(y0)) + x0;
      *px = (*px ^ 0x00FFFFFF) | 0xFF000000;
    }
    // Tested after plotting, so both end points belong to the line. A line of one pixel changes
    // nothing, because its first pixel is a dot.
    if (x0 == x1 && y0 == y1) break;
    // Both tests use the error from before the step, which lets one pass move in x and y for a
    // diagonal step.
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += stepX; }
    if (e2 <= dx) { err += dx; y0 += stepY; }
  }
}

void xorDottedRect(QImage& dst, int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // A point has no outline: a gesture starts without one.
  if (left == right && top == bottom) return;
  // Four sides without shared corners, so that no pixel is XORed twice.
  xorDottedLine(dst, left, top, right - 1, top);
  // For corners (0, 0) and (4, 3) the sides cover x 0 to 3, y 0 to 2, x 4 to 1 and y 3 to 1: all
  // 14 outline pixels once each.
  xorDottedLine(dst, right, top, right, bottom - 1);
  // On a flat rectangle the bottom side would run back over the top one and cancel dots.
  if (bottom > top) xorDottedLine(dst, right, bottom, left + 1, bottom);
  if (right > left) xorDottedLine(dst, left, bottom, left, top + 1);
}

void rectangle(QImage& dst, int l, int t, int r, int b, const Pen& pen, const Brush& brush) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // A width below 1 still gives a frame of one pixel; only a null pen leaves it out.
  const int pw = pen.null ? 0 : std::max(pen.width, 1);
  // Ranges are half open and clamped to the image, and an inverted one draws nothing, so a box
  // with no room inside its frame simply gets no interior.
  auto fill = [&](int x0, int y0, int x1, int y1, auto colourAt) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst.width());
    y1 = std::min(y1, dst.height());
    for (int y = y0; y < y1; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
      for (int x = x0; x < x1; ++x) line[x] = colourAt(x, y);
    }
  };
  if (brush.kind == Brush::Solid)
    fill(l + pw, t + pw, r - pw, b - pw, [&](int, int) { return brush.colour; });
  else if (brush.kind == Brush::PatternBrush && brush.pattern)
    fill(l + pw, t + pw, r - pw, b - pw, [&](int x, int y) {
      // The pattern is anchored at the image's corner, not the box's, so neighbouring shapes line
      // up.
      return reinterpret_cast<const QRgb*>(brush.pattern->constScanLine(y & 7))[x & 7];
    });
  // The strips overlap at the corners, which is harmless because they overwrite with one colour.
  // Box (0, 0, 10, 6) with width 2 keeps columns 2 to 7 of rows 2 and 3 as its interior.
  if (pw) {
    auto c = [&](int, int) { return pen.colour; };
    fill(l, t, r, t + pw, c);
    fill(l, b - pw, r, b, c);
    fill(l, t, l + pw, b, c);
    fill(r - pw, t, r, b, c);
  }
}

void ellipse(QImage& dst, int l, int t, int r, int b, const Pen& pen, const Brush& brush) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, bb = (b - t) / 2.0;
  if (a <= 0 || bb <= 0) return;
  const int pw = pen.null ? 0 : std::max(pen.width, 1);
  // Zero or negative when the pen fills the box to its middle; span then fails and each row is all
  // pen.
  const double ia = a - pw, ib = bb - pw;
  // The pixels whose centres lie inside an ellipse of half axes ra, rb, on
  // the row whose centre is v from the middle: [first, last).
  auto span = [&](double v, double ra, double rb, int& first, int& last) {
    // Rejects empty axes before dividing by rb. In a 10 x 10 box the top row has v = -4.5 and half
    // about 2.18, giving [3, 7), pixels 3 to 6.
    if (ra <= 0 || rb <= 0 || std::fabs(v) > rb) return false;
    const double half = ra * std::sqrt(std::max(0.0, 1.0 - (v / rb) * (v / rb)));
    first = static_cast<int>(std::ceil(cx - half - 0.5));
    last = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    return first < last;
  };
  auto fill = [&](QRgb* d, int y, int x0, int x1, bool inner) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dst.width());
    for (int x = x0; x < x1; ++x) {
      if (!inner) d[x] = pen.colour;
      else if (brush.kind == Brush::Solid) d[x] = brush.colour;
      else if (brush.kind == Brush::PatternBrush && brush.pattern)
        d[x] = reinterpret_cast<const QRgb*>(brush.pattern->constScanLine(y & 7))[x & 7];
    }
  };
  for (int y = std::max(t, 0); y < std::min(b, dst.height()); ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
    const double v = y + 0.5 - cy;
    int o0, o1;
    if (!span(v, a, bb, o0, o1)) continue;
    int i0, i1;
    // A row through the inner ellipse is pen, brush, pen. A row above or below it is all pen, or
    // all brush when there is no pen, which is why !pw is passed.
    if (pw && span(v, ia, ib, i0, i1)) {
      fill(d, y, o0, i0, false);
      fill(d, y, i0, i1, true);
      fill(d, y, i1, o1, false);
    } else {
      fill(d, y, o0, o1, !pw);
    }
  }
}

namespace {
// Qt centres this pen on the path, so a wide one reaches past the given points, unlike the inside
// frames of rectangle and ellipse.
QPen geometricPen(const Pen& pen) {
  if (pen.null) return QPen(Qt::NoPen);
  QPen p{QColor::fromRgb(pen.colour)};
  p.setWidth(std::max(pen.width, 1));
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}
}  // namespace

void line(QImage& dst, int x0, int y0, int x1, int y1, const Pen& pen) {
  if (pen.null) return;
  QPainter p(&dst);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(geometricPen(pen));
  p.drawLine(x0, y0, x1, y1);
}

// xy holds x and y in turn, so it needs 2 * points values. drawPolygon closes the outline itself.
void polygon(QImage& dst, const int* xy, int points, const Pen& pen, const Brush& brush) {
  QPolygon poly;
  for (int i = 0; i < points; ++i) poly << QPoint(xy[2 * i], xy[2 * i + 1]);
  QPainter p(&dst);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(geometricPen(pen));
  // A pattern brush leaves the polygon unfilled, like a hollow one.
  p.setBrush(brush.kind == Brush::Solid ? QBrush(QColor::fromRgb(brush.colour)) : QBrush(Qt::NoBrush));
  p.drawPolygon(poly);
}

// Black pixels end up white, and white ones take the inverse of the pattern. With Checkerboard, a
// white pixel at (0, 0) stays white and one at (1, 0) turns black.
void dither(QImage& img, Pattern p) {
  const QImage pat = pattern(p);
  QImage scratch = newImage(img.width(), img.height());
  bitBlt(scratch, 0, 0, img.width(), img.height(), &img, 0, 0, MERGECOPY, &pat);
  bitBlt(img, 0, 0, img.width(), img.height(), &scratch, 0, 0, NOTSRCCOPY);
}

QImage selectionCopyImage(int w, int h) { return selectionCopyImage(w, h, 0, 0, w + 1, h + 1); }

// Handles are placed for the whole w x h object and then shifted by (x, y); patBlt clips those
// outside the part. For w = 30 they start at columns 0, 11 and 21, so in a part from x = 10 the
// middle one starts at 1.
QImage selectionCopyImage(int w, int h, int x, int y, int width, int height) {
  QImage img = newImage(width, height);
  img.fill(kBlack);
  // Read as pairs with ys: four corners, then top, bottom, left and right middles.
  const int xs[] = {0, w - 9, 0, w - 9, (w - 10) / 2 + 1, (w - 10) / 2 + 1, 0, w - 9};
  const int ys[] = {0, 0, h - 9, h - 9, 0, h - 9, (h - 10) / 2 + 1, (h - 10) / 2 + 1};
  for (int i = 0; i < 8; ++i) patBlt(img, xs[i] - x, ys[i] - y, 9, 9, WHITENESS);
  return img;
}

// A null image gives a null result without throwing; only a failed creation or conversion throws.
QImage reduceToMono(const QImage& rgb) {
  if (rgb.isNull()) return QImage();
  QImage mono = checked(QImage(rgb.width(), rgb.height(), QImage::Format_Mono));
  mono.setColorTable({kWhite, kBlack});
  const QImage src = rgb.format() == QImage::Format_RGB32 ? rgb : checked(rgb.convertToFormat(QImage::Format_RGB32));
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    uchar* d = mono.scanLine(y);
    for (int x = 0; x < src.width(); x += 8) {
      uchar bits = 0;
      // The leftmost pixel is the highest bit, and the top byte is masked out of the comparison.
      // At width 10 the second byte holds two pixels and its other six bits stay 0.
      for (int i = 0; i < 8 && x + i < src.width(); ++i)
        if ((s[x + i] & 0x00FFFFFF) != 0x00FFFFFF) bits |= uchar(0x80 >> i);
      d[x >> 3] = bits;
    }
  }
  return mono;
}

}  // namespace vad32an::gdi
