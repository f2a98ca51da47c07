// A display's next picture drawn ahead: what qq_LoadBitmap would draw for an
// image with its options of the moment, drawn on Qt's thread pool from a
// copy of the image's page while the calling thread goes on (a window about
// to show its first page lays itself out meanwhile).
#pragma once

#include <cstdint>

#include "ulvimaging/handles.h"

namespace ulvimaging {

// Begins drawing the current page of `image` at its present scale, stretch,
// level and rotation. The image's next qq_LoadBitmap without a palette at
// those options takes the picture, waiting for it if it is not done, while
// the page is the one decoded now. A load at other options lets a finished
// picture go and leaves one still being drawn; another page lets it go.
// False for a bad image or a page that cannot be decoded.
ULVIMAGING_CLASS bool drawahead(std::int16_t image);

// Whether a picture drawn ahead waits for a load of the image.
ULVIMAGING_CLASS bool drawaheadheld(std::int16_t image);

}  // namespace ulvimaging
