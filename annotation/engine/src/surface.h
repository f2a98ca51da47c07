// Device contexts in GDI's place: a u32 handle naming the 32-bit image a
// draw lands on (a view window's client area or a target bitmap), and the
// engine's own cached object bitmaps. The view layer makes a DC for its
// window's back buffer; the kit makes one for a bitmap it renders onto.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>

#include "vad32an_surface.h"

namespace vad32an {

QImage* surfaceOf(uint32_t dc);

// Bitmaps the engine caches in its objects (srObject, srMask, background).
uint32_t storeBitmap(QImage image);
QImage* bitmapOf(uint32_t bitmap);
void deleteBitmap(uint32_t bitmap);

// The nominal format of a cached bitmap (bits per pixel and planes), as the
// pixel rotators see it: set explicitly, else taken from the image format
// (32-bit images hold 24-bit colour).
void setBitmapFormat(uint32_t bitmap, int bitsPixel, int planes);
void bitmapFormat(uint32_t bitmap, int& bitsPixel, int& planes);

// Clip regions named by u32 handles (the paint request's region): a set of
// rectangles in client coordinates of the DC.
uint32_t createRegion(const QRegion& region);
QRegion* regionOf(uint32_t region);
void deleteRegion(uint32_t region);

}  // namespace vad32an
