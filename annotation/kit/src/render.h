// The display pipeline: a decoded page scaled, enhanced and turned into an
// RGB32 image (the levels are described in ulvimaging/imaging.h).
#pragma once

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

// The rows of a large image being drawn, in parts that any thread may take:
// the thread that draws the image, the pool threads it asks for help, and a
// thread that would otherwise wait for the image. Each part is drawn by the
// first thread to take it, so no one waits for a thread that has not begun;
// a thread that comes when every part is taken draws nothing.
class bandwork_c {
public:
    // `draw(first, end)` draws rows [first, end); it is called only while
    // the image's own thread waits in finish().
    bandwork_c(std::function<void(int, int)> draw, int rows, int parts);

    // Draws parts until none is left to take.
    void help();
    // Waits for the parts other threads took (each is being drawn); false
    // when a part could not be drawn (no memory for its counts, or `draw`
    // threw).
    bool finish();

private:
    const std::function<void(int, int)> draw_;
    const int rows_, parts_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable finished_;
    int done_ = 0;
    bool failed_ = false;
};

// Told of the parts of a page's rows as its drawing begins them.
using bandshare_f = std::function<void(std::shared_ptr<bandwork_c>)>;

// A null image when the result would be too large. A bilevel page is shown
// in its colours (raster_s::dark and light) and may be drawn into `reuse`
// (taken) when it has the result's size and format and nothing else shares it.
// `share`, when given, is told of the parts a page drawn in parts is drawn
// in: the page is drawn ahead for a thread that goes on meanwhile and joins
// in when it needs the page, so the page leaves it a core of the machine.
QImage renderpage(const raster_s& page, const renderoptions_s& options, QImage* reuse = nullptr,
                  const bandshare_f* share = nullptr);

// The same page in the two colours of a palette, one bit a pixel (index 0
// `first`, 1 `second`): a bilevel page at 100 % in black and white straight
// from its bits. In black and white (either order) a bilevel page is taken
// in black and white whatever colours it is shown in. A null image, with
// `others` set when a pixel is neither colour, or without when the image
// could not be made.
QImage rendertwocolours(const raster_s& page, const renderoptions_s& options, QRgb first, QRgb second,
                        bool& others);

// Starts the threads of Qt's pool that a large page drawn ahead is drawn on
// (they start when first needed otherwise, and the first page waits for
// them); returns once they have started, or after 5 ms at most.
void readybands();

}  // namespace ulvimaging
