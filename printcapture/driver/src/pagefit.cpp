/*
 * Decides how a raster page sits in the fax page. formatOf picks paper and resolution, fitPage
 * turns that format into padding and cropping for each axis, and optionsLandscape reads the
 * orientation from the job's options. Nothing is scaled.
 */
#include "bxprint/pagefit.h"

#include <strings.h>

#include <cups/cups.h>

namespace bxprint {

namespace {

// Centres one axis; an odd remainder falls at the far end. With 2200 rows for 2287 lines, pad is
// 43 and 44 stay blank below; with 2339, crop is 26.
void fitAxis(int have, int want, int& pad, int& crop, int& taken) {
    if (have <= want) {
        pad = (want - have) / 2;
        crop = 0;
        taken = have;
    } else {
        pad = 0;
        crop = (have - want) / 2;
        taken = want;
    }
}

}  // namespace

PageFit fitPage(int rasterWidth, int rasterHeight, const PageFormat& format) {
    PageFit f;
    f.lines = pageLines(format);
    fitAxis(rasterWidth < 0 ? 0 : rasterWidth, kLinePixels, f.padLeft, f.cropLeft, f.columns);
    fitAxis(rasterHeight < 0 ? 0 : rasterHeight, f.lines, f.padTop, f.cropTop, f.rows);
    return f;
}

// A known name prefix, in any case, wins over the size. Otherwise 612 x 792 points gives Letter
// and 612 x 1008 Legal, while 595 x 842 keeps the default paper.
PageFormat formatOf(const char* name, double widthPt, double heightPt, unsigned yDpi, bool landscape) {
    PageFormat fmt;
    fmt.fine = yDpi > 150;
    fmt.landscape = landscape;
    if (name && *name) {
        if (!strncasecmp(name, "Letter", 6)) {
            fmt.paper = Paper::Letter;
            return fmt;
        }
        if (!strncasecmp(name, "Legal", 5)) {
            fmt.paper = Paper::Legal;
            return fmt;
        }
        if (!strncasecmp(name, "A4", 2)) return fmt;
    }
    // By size, portrait or turned: Legal is the tall one, Letter the wide one.
    const double shortSide = widthPt < heightPt ? widthPt : heightPt;
    const double longSide = widthPt < heightPt ? heightPt : widthPt;
    if (longSide > 960) fmt.paper = Paper::Legal;
    else if (shortSide > 603) fmt.paper = Paper::Letter;
    return fmt;
}

bool optionsLandscape(const std::string& options) {
    cups_option_t* opts = nullptr;
    const int n = cupsParseOptions(options.c_str(), 0, &opts);
    bool landscape = cupsGetOption("landscape", n, opts) != nullptr;
    if (const char* o = cupsGetOption("orientation-requested", n, opts)) {
        const std::string v = o;
        // In IPP, 4 and 5 are the landscape values, 3 and 6 the portrait ones; others change
        // nothing.
        if (v == "4" || v == "5") landscape = true;
        if (v == "3" || v == "6") landscape = false;
    }
    // Checked last, so landscape=false also overrides orientation-requested=4.
    if (const char* l = cupsGetOption("landscape", n, opts)) {
        const std::string v = l;
        if (v == "false" || v == "no" || v == "off") landscape = false;
    }
    cupsFreeOptions(n, opts);
    return landscape;
}

}  // namespace bxprint
