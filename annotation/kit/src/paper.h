// Pixels with alpha laid over white paper, as the kit shows, prints and
// renders every page (as the fax roads lay such pages over white): a
// transparent pixel is white, an opaque one its colour.
#pragma once

#include <QImage>

#include <algorithm>

namespace ulvimaging {

// A pixel whose colours are premultiplied by its alpha, over white: the
// paper adds 255 - alpha to each (a colour beyond its alpha, which no such
// pixel has, stays white).
inline QRgb overwhite(unsigned r, unsigned g, unsigned b, unsigned a) {
    const unsigned paper = 255 - std::min(a, 255u);
    return qRgb(static_cast<int>(std::min(r + paper, 255u)), static_cast<int>(std::min(g + paper, 255u)),
                static_cast<int>(std::min(b + paper, 255u)));
}

}  // namespace ulvimaging
