// The Group 4 road of page processing: each page read as a 1-bit bitmap,
// the header and footer bands laid over it, and written as a Group 4 page.
#include <tiffio.h>

#include "faxtiff/bitmap.h"
#include "processroads.h"
#include "tiffread.h"
#include "w32/text.h"

namespace bxpages {

namespace {

constexpr unsigned short kGroup4 = 4;  // TIFF Compression: CCITT Group 4

// The input's pages as libtiff walks them; -1 when a directory cannot be
// read before the chain ends (its page would be missing from the output).
int pagecount(const char* path) {
    TIFF* t = opentiffread(path);
    if (!t) return -1;
    int n = 1;
    while (TIFFReadDirectory(t) > 0) ++n;
    const bool ended = TIFFLastDirectory(t) != 0;
    TIFFClose(t);
    return ended ? n : -1;
}

}  // namespace

int group4road(const char* input, const std::u16string& temp, const tiffop_s* ops, tiffprogress_f progress) {
    Bitmap_1bpp page, header, footer;
    for (int i = 0; i < kMaxOps && ops[i].op != TIFFOP_END; ++i) {
        if (ops[i].op != TIFFOP_HEADER && ops[i].op != TIFFOP_FOOTER) continue;
        Bitmap_1bpp& band = ops[i].op == TIFFOP_HEADER ? header : footer;
        const auto* rt = reinterpret_cast<const rendertext_s*>(ops[i].param);
        if (!band.RenderText(rt, 1, 1, 1)) {
            progress(band.GetErrorMsg());
            return 0;
        }
    }
    if (!page.CreateBitmapFromTiff(input)) {
        progress(page.GetErrorMsg());
        return 0;
    }
    const int pages = pagecount(input);
    const std::string out = w32::text::utf16ToUtf8(temp);
    int written = 0;
    for (bool first = true;; first = false) {
        // A band that does not fit the page is reported and left off.
        if (!page.Superimpose(header, IBitmap1bpp::Top)) progress(page.GetErrorMsg());
        if (!page.Superimpose(footer, IBitmap1bpp::Bottom)) progress(page.GetErrorMsg());
        if (first) {
            if (!page.SaveAsTiff(out.c_str(), kGroup4)) {
                progress(page.GetErrorMsg());
                return 0;
            }
        } else if (!page.SaveAsTiff_NextPage(kGroup4)) {
            // A page left out is a fax lost: the run fails.
            progress(page.GetErrorMsg());
            return 0;
        }
        ++written;
        if (!page.CreateBitmapFromTiff_NextPage()) break;
    }
    // Every page of the input, or the run fails (a page that could not be
    // read ends the walk early). The page object closes the output when it
    // goes, before the rename.
    return written == pages ? 1 : 0;
}

}  // namespace bxpages
