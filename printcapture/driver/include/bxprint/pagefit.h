// How a rendered page of any size fits the converter's page: lines of
// kLinePixels pixels, pageLines() of them, the raster centred and padded
// with white or cropped evenly on both sides.
#pragma once

#include <string>

#include "bxprint/jobstream.h"

namespace bxprint {

struct PageFit {
    int padLeft = 0;   // white pixels before the raster's first column
    int cropLeft = 0;  // raster columns skipped on the left
    int columns = 0;   // raster columns taken
    int padTop = 0;    // white lines before the raster's first line
    int cropTop = 0;   // raster lines skipped at the top
    int rows = 0;      // raster lines taken
    int lines = 0;     // lines of the output page
};

PageFit fitPage(int rasterWidth, int rasterHeight, const PageFormat& format);

// The page format of a raster page: the paper by its name ("A4", "Letter",
// "Legal"), else by its size in points; fine above 150 dpi vertically;
// landscape by the page's orientation or the job's options.
PageFormat formatOf(const char* pageSizeName, double widthPt, double heightPt, unsigned yDpi, bool landscape);

// Whether the job's options ask for landscape ("landscape",
// "orientation-requested=4" or "=5").
bool optionsLandscape(const std::string& options);

}  // namespace bxprint
