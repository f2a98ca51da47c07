// Turning a part of a device bitmap by the page rotation into a rectangle
// of another bitmap, for the stamp and note drawing.
#include <cstdio>

#include "model.h"
#include "raster.h"
#include "surface.h"
#include "texts.h"

namespace vad32an {

namespace {

// The formats that have a pixel rotator: one bit with one or four planes,
// or 4, 8, 16 or 24 bits with one plane.
bool rotatable(int bits, int planes) {
  if (bits == 1) return planes == 1 || planes == 4;
  return planes == 1 && (bits == 4 || bits == 8 || bits == 16 || bits == 24);
}

// Clockwise: at 90 degrees the pixel (x, y) of an image h high goes to (h - 1 - y, x).
QImage turnClockwise(const QImage& in, int rotation) {
  const QImage src = gdi::checked(in.convertToFormat(QImage::Format_RGB32));
  const int w = src.width(), h = src.height();
  const bool sideways = rotation == 90 || rotation == 270;
  QImage out = gdi::checked(QImage(sideways ? h : w, sideways ? w : h, QImage::Format_RGB32));
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      int tx = x, ty = y;
      if (rotation == 90) tx = h - 1 - y, ty = x;
      if (rotation == 180) tx = w - 1 - x, ty = h - 1 - y;
      if (rotation == 270) tx = y, ty = w - 1 - x;
      reinterpret_cast<QRgb*>(out.scanLine(ty))[tx] = line[x];
    }
  }
  return out;
}

void reportFormat(int bits, int planes) {
  char text[256];
  std::snprintf(text, sizeof text, moduleText(203).c_str(), bits, planes);
  if (viewHost()) viewHost()->messageBox(text, moduleText(101));
}

}  // namespace

int16_t RotateBmp(int16_t session, uint32_t dc, uint32_t source, const WinRect& sr, uint32_t target,
                  const WinRect& tr, int rotation, uint32_t rop) {
  if (!validSession(session) || !surfaceOf(dc)) {
    trace("RotateBmp", "!hDC");
    return kFail;
  }
  const QImage* src = bitmapOf(source);
  QImage* dst = bitmapOf(target);
  if (!src || !dst || dst->format() != QImage::Format_RGB32) {
    trace("RotateBmp", "bitmap not created");
    return kFail;
  }
  const int sw = sr.right - sr.left + 1, sh = sr.bottom - sr.top + 1;
  const int tw = tr.right - tr.left + 1, th = tr.bottom - tr.top + 1;
  if (sw < 1 || sh < 1 || tw < 1 || th < 1) return 0;
  const bool turn = rotation == 90 || rotation == 180 || rotation == 270;
  QImage part;
  bool stretched = false;
  if (turn && int64_t(sw) * sh > int64_t(tw) * th) {
    // Turn the smaller image: stretch first to the target turned back.
    const bool sideways = rotation == 90 || rotation == 270;
    part = gdi::checked(gdi::checked(src->copy(sr.left, sr.top, sw, sh))
                            .scaled(sideways ? th : tw, sideways ? tw : th, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation));
    stretched = true;
  } else if (sr.left != 0 || sr.top != 0 || sw != src->width() || sh != src->height()) {
    part = gdi::checked(src->copy(sr.left, sr.top, sw, sh));
  } else {
    part = *src;
  }
  if (turn) {
    int bits, planes;
    bitmapFormat(source, bits, planes);
    if (!rotatable(bits, planes)) {
      reportFormat(bits, planes);
      return 0;  // no turn; the target keeps what it had
    }
    part = turnClockwise(part, rotation);
  }
  part = gdi::checked(part.convertToFormat(QImage::Format_RGB32));
  if (!stretched && (part.width() != tw || part.height() != th))
    part = gdi::checked(part.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  gdi::bitBlt(*dst, tr.left, tr.top, tw, th, &part, 0, 0, rop);
  return 0;
}

}  // namespace vad32an
