// The thumbnail grid of a view: every page of the view's thumbnail image as
// a small picture through the kit's display pipeline, in rows as wide as the
// client area allows, scrolled like a page. A click on a picture picks its
// page (QQM_THUMBPICK to the view window, which leaves the grid and tells the
// owner QQN_THUMBPAGE with the 0-based page). Nothing here needs a display.
#pragma once

#include <QImage>
#include <cstdint>

#include "viewmodel.h"

namespace vad32qq {

// A picture fits a box of thumb_width x thumb_height pixels; its page number
// is written in a strip of thumb_label pixels below; boxes keep thumb_gap
// pixels from each other and from the edges.
inline constexpr int thumb_width = 128, thumb_height = 164, thumb_label = 16, thumb_gap = 12;

struct thumbgrid {
    int pages = 0;
    int columns = 1, rows = 0;
    int width = 0, height = 0;  // the whole grid, window pixels
};

// The grid of `pages` pictures for a client area `clientwidth` wide (at least
// one column).
thumbgrid thumblayout(int pages, int clientwidth);
// The picture box of a page in window coordinates (client plus scroll).
rect32 thumbcell(const thumbgrid& g, int page);
// The page whose picture box holds a window point, -1 when none does.
int thumbat(const thumbgrid& g, int x, int y);
// The scale (percent, 1..1000) at which a page of w x h pixels as displayed
// fits the picture box.
int thumbscale(int width, int height);

// The view's grid for its thumbnail image and client width (the vertical
// bar's strip kept free when the view has that bar).
thumbgrid thumbgridof(const view& v);
// Starts the grid afresh: one empty picture per page of the thumbnail image.
void resetthumbs(view& v);
// The picture of a page, made through the kit's pipeline on first use (the
// image's page and scale are put back); a null image for a page the kit
// cannot show.
const QImage& thumbpicture(view& v, int page);
// A mouse message while the view shows its grid (client point in lparam): a
// left release over the picture the press was on picks its page.
void thumbmouse(view& v, std::uint32_t message, std::uint32_t lparam);
// True for the rest of a double click whose first click picked a page (the
// double click and its release), which the page underneath never sees.
bool afterthumbpick(view& v, std::uint32_t message);

}  // namespace vad32qq
