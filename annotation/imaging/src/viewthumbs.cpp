// The thumbnail grid: layout, pictures through the kit and the pick.
#include "viewthumbs.h"

#include <algorithm>

#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "viewproc.h"
#include "viewwidget.h"

namespace vad32qq {

namespace {

// Lays page thumbnails out in a grid, renders each picture on first request and turns a press and
// release on one picture into a page pick. Layout, cell boxes and hit testing share the same two
// pitches, so they must change together. The grid is recomputed from the view whenever it is
// needed, while finished pictures stay in v.thumbs until resetthumbs empties them. A pick also
// sets v.afterpick, which lets afterthumbpick hold back the rest of a double click.
constexpr int pitchx = thumb_width + thumb_gap;
constexpr int pitchy = thumb_height + thumb_label + thumb_gap;

}  // namespace

thumbgrid thumblayout(int pages, int clientwidth) {
    thumbgrid g;
    g.pages = std::max(0, pages);
    // A client width of 700 gives 688 / 140 = 4 columns; 9 pages then take (9 + 3) / 4 = 3 rows.
    g.columns = std::max(1, (clientwidth - thumb_gap) / pitchx);
    g.rows = (g.pages + g.columns - 1) / g.columns;
    g.width = thumb_gap + g.columns * pitchx;
    g.height = thumb_gap + g.rows * pitchy;
    return g;
}

rect32 thumbcell(const thumbgrid& g, int page) {
    const int left = thumb_gap + page % g.columns * pitchx, top = thumb_gap + page / g.columns * pitchy;
    return {left, top, left + thumb_width, top + thumb_height};
}

int thumbat(const thumbgrid& g, int x, int y) {
    if (x < thumb_gap || y < thumb_gap) return -1;
    const int column = (x - thumb_gap) / pitchx, row = (y - thumb_gap) / pitchy;
    // The remainders reject points in the gap or label strip: y = 180 leaves 168, past the
    // picture's 164 pixels.
    if (column >= g.columns || (x - thumb_gap) % pitchx >= thumb_width || (y - thumb_gap) % pitchy >= thumb_height)
        return -1;
    const int page = row * g.columns + column;
    return page < g.pages ? page : -1;
}

int thumbscale(int width, int height) {
    const int w = std::max(1, width), h = std::max(1, height);
    // The tighter side decides: 1700 x 2200 gives min(7, 7) = 7 percent after truncation.
    return std::clamp(std::min(thumb_width * 100 / w, thumb_height * 100 / h), 1, 1000);
}

thumbgrid thumbgridof(const view& v) {
    const int pages = v.thumbimage >= 0 ? std::max<int>(0, qq_GetNumberOfPages(v.thumbimage)) : 0;
    return thumblayout(pages, v.clientwidth - (v.vbar ? scrollbar_extent : 0));
}

void resetthumbs(view& v) {
    const int pages = v.thumbimage >= 0 ? std::max<int>(0, qq_GetNumberOfPages(v.thumbimage)) : 0;
    v.thumbs.assign(static_cast<std::size_t>(pages), QImage());
    v.thumbpress = -1;
}

const QImage& thumbpicture(view& v, int page) {
    static const QImage none;
    if (page < 0 || static_cast<std::size_t>(page) >= v.thumbs.size()) return none;
    QImage& picture = v.thumbs[static_cast<std::size_t>(page)];
    if (!picture.isNull()) return picture;
    const std::int16_t img = v.thumbimage;
    const std::int16_t previous = qq_SetPage(img, static_cast<std::int16_t>(page));
    // Nothing but the page request has been tried yet, so there is no scale to put back.
    if (previous < 0) return none;
    const std::int16_t scale = qq_GetScale(img), stretch = qq_GetStretch(img);
    // The page as the pipeline turns and stretches it, fitted into the box.
    const int w = qq_GetTrueImgWidth(img), h = qq_GetTrueImgHeight(img) * stretch / 100;
    // An odd rotation swaps the displayed sides, so width and height change places for the fit.
    const bool turned = qq_GetRotation(img) % 2 != 0;
    qq_SetScalingOptions(img, static_cast<std::int16_t>(turned ? thumbscale(h, w) : thumbscale(w, h)), stretch);
    // If no bitmap comes back the cached picture stays null, and the next request tries again.
    if (const std::uint32_t bitmap = qq_LoadBitmap(img, nullptr)) {
        if (const QImage* made = ulvimaging::bitmapimage(bitmap)) {
            picture = made->convertToFormat(QImage::Format_RGB32);
            // Rounding of the scale may leave a pixel too many.
            if (picture.width() > thumb_width || picture.height() > thumb_height)
                picture = picture.copy(0, 0, std::min(picture.width(), thumb_width),
                                       std::min(picture.height(), thumb_height));
        }
        qq_DeleteBitmap(bitmap);
    }
    qq_SetScalingOptions(img, scale, stretch);
    qq_SetPage(img, previous);
    return picture;
}

void thumbmouse(view& v, std::uint32_t message, std::uint32_t lparam) {
    // The signed 16-bit casts keep coordinates left of or above the client area negative before
    // the scroll is added.
    const int x = static_cast<std::int16_t>(lparam & 0xFFFF) + v.hscroll;
    const int y = static_cast<std::int16_t>(lparam >> 16) + v.vscroll;
    switch (message) {
        case WM_LBUTTONDOWN_:
        case WM_LBUTTONDBLCLK_: v.thumbpress = static_cast<std::int16_t>(thumbat(thumbgridof(v), x, y)); break;
        case WM_LBUTTONUP_: {
            const int page = thumbat(thumbgridof(v), x, y);
            // Press and release both in a gap give -1 twice, so equality alone would not do.
            const bool picked = page >= 0 && page == v.thumbpress;
            v.thumbpress = -1;
            if (!picked) break;
            v.afterpick = true;
            // The pick travels as the engine's would: a message to the view
            // window (handled at once when the view has no widget).
            if (!postToWindow(v.window, QQM_THUMBPICK, static_cast<std::uintptr_t>(page), 0)) onthumbpick(v, page);
            break;
        }
        default: break;
    }
}

// After a pick, the double click message is held back and its release clears the flag; a fresh
// press clears it too but passes through.
bool afterthumbpick(view& v, std::uint32_t message) {
    if (!v.afterpick) return false;
    switch (message) {
        case WM_LBUTTONDBLCLK_: return true;
        case WM_LBUTTONUP_: v.afterpick = false; return true;
        case WM_LBUTTONDOWN_:
        case WM_RBUTTONDOWN_:
        case WM_RBUTTONDBLCLK_: v.afterpick = false; return false;
        default: return false;
    }
}

}  // namespace vad32qq
