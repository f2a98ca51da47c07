// The display pipeline: a decoded page scaled, enhanced and turned into an
// RGB32 image (the levels are described in ulvimaging/imaging.h).
#pragma once

#include <QImage>

#include "document.h"

namespace ulvimaging {

struct renderoptions_s {
    int scale = 100;    // percent across
    int stretch = 100;  // vertical scale = scale x stretch / 100
    int level = 1;      // enhancement 0..5
    int rotation = 0;   // code 0..3, clockwise quarter turns
    bool operator==(const renderoptions_s&) const = default;
};

// The size of the image renderpage makes of the page before it is turned;
// an empty size when that would be too large.
QSize rendersize(const raster_s& page, const renderoptions_s& options);

// A null image when the result would be too large. A bilevel page is shown
// in its colours (raster_s::dark and light) and may be drawn into `reuse`
// (taken) when it has the result's size and format and nothing else shares it.
QImage renderpage(const raster_s& page, const renderoptions_s& options, QImage* reuse = nullptr);

// The same page in the two colours of a palette, one bit a pixel (index 0
// `first`, 1 `second`): a bilevel page at 100 % in black and white straight
// from its bits. In black and white (either order) a bilevel page is taken
// in black and white whatever colours it is shown in. A null image, with
// `others` set when a pixel is neither colour, or without when the image
// could not be made.
QImage rendertwocolours(const raster_s& page, const renderoptions_s& options, QRgb first, QRgb second,
                        bool& others);

// Starts the threads of Qt's pool that a large page's bands are drawn on
// (they start when first needed otherwise, and the first page waits for
// them); returns once they have started, or after 5 ms at most.
void readybands();

}  // namespace ulvimaging
