// Large 32-bit images whose memory is mapped in whole when they are made:
// a page drawn at the fit of a window, a view's back buffer. Memory taken
// page by page as it is first written costs a fault a page (megabytes of
// them for each such image); mapped ahead it costs a call a quarter
// megabyte (not one for all: other threads' mappings wait for each call).
// The memory of the last two such images let go is kept mapped for the next
// ones of about their size (a page shown again, opened anew): no mapping and
// no fault at all then.
#pragma once

#include <QImage>

#include "ulvimaging/handles.h"

namespace ulvimaging {

// A Format_RGB32 image of width x height, its pixels not set; a null image
// when there is no memory for it. Images under a megabyte are Qt's own.
// `prefault`: its pages are mapped at once (an image one thread writes); an
// image written in bands by several threads takes each page as its band
// first writes it, the bands' faults side by side.
ULVIMAGING_CLASS QImage wholeimage(int width, int height, bool prefault = true);

}  // namespace ulvimaging
