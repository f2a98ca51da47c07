// The kit's view calls: opening and closing views, showing an image,
// position, scroll bars and positions, the band, the item outline, the
// thumbnail flag, cursors and painting.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "../../engine/src/host.h"
#include "engine.h"
#include "images.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewcursors.h"
#include "viewproc.h"
#include "viewthumbs.h"
#include "viewtools.h"
#include "viewwidget.h"

using namespace vad32qq;

namespace {

// The scale that fits the image into a client area of that size: to the
// width (option 1) or wholly (2).
int fitscale(const view& v, std::int16_t img, int option, int clientwidth, int clientheight) {
    // Sizes and stretch are raised to at least 1, so the divisions below never meet a zero.
    const int tw = std::max<int>(1, qq_GetTrueImgWidth(img)), th = std::max<int>(1, qq_GetTrueImgHeight(img));
    const int stretch = std::max<int>(1, qq_GetStretch(img));
    const int turned = qq_GetRotation(img) % 2;
    // Stretch is a percentage on the image's own height, applied before a quarter turn swaps the
    // sides. An image of 1000 by 3000 at stretch 50 counts as 1000 by 1500, or 1500 by 1000 when
    // turned.
    const int pw = turned ? th * stretch / 100 : tw, ph = turned ? tw : th * stretch / 100;
    // Room for the vertical bar is set aside whenever the view may have one, whether or not it
    // shows now, so the fit does not depend on the current bar state.
    const int cw = std::max(1, clientwidth - (v.vbar ? scrollbar_extent : 0));
    const int ch = std::max(1, clientheight);
    // Whole percent, rounded down. A width of 800 for a page 1000 wide gives 80; with option 2, a
    // height of 600 for a page 1500 high lowers that to 40.
    int scale = cw * 100 / std::max(1, pw);
    if (option == 2) scale = std::min(scale, ch * 100 / std::max(1, ph));
    return std::clamp(scale, 1, 32767);
}

view* checked(std::int16_t index) { return viewAt(index); }

// The engine's window services for the views' sessions.
class EngineViews : public vad32an::ViewHost {
public:
    std::uint32_t windowDC(std::uint32_t window) override {
        const view* v = viewOfWindow(window);
        return v ? viewDC(*v) : 0;
    }
    void releaseDC(std::uint32_t window, std::uint32_t dc) override {
        // A window that no longer belongs to a view, such as one closed since it handed out the
        // context, still has its context deleted here.
        if (const view* v = viewOfWindow(window))
            releaseViewDC(*v, dc);
        else if (dc)
            engine::deletesurfacedc(dc);
    }
    int logPixelsY(std::uint32_t) override { return 96; }
    void invalidate(std::uint32_t window, const vad32an::WinRect& r) override {
        // WinRect leaves out its right and bottom edges while a QRect built from two points
        // includes both, hence the -1: left 0 and right 10 cover columns 0 to 9.
        if (const view* v = viewOfWindow(window); v && v->widget)
            v->widget->invalidate(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
    }
    bool isWindow(std::uint32_t window) override { return viewOfWindow(window) || windowwidget(window); }
    void setFocus(std::uint32_t window) override {
        if (const view* v = viewOfWindow(window); v && v->widget) v->widget->setFocus();
    }
    void postMessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override {
        postToWindow(window, message, wparam, lparam);
    }
    void messageBox(const std::string& text, const std::string& caption) override {
        host().message(0, text, caption, icon::information);
    }
};

EngineViews g_engineviews;

// The note editor's caret in the view widgets and the sounds of refused keys.
class EngineCaret : public vad32an::CaretHost {
public:
    void createCaret(std::uint32_t window, int width, int height) override {
        if (ViewWidget* w = widgetof(window)) w->setcaret(width ? width : 1, height);
    }
    void setCaretPos(std::uint32_t window, int x, int y) override {
        if (ViewWidget* w = widgetof(window)) w->movecaret(x, y);
    }
    void showCaret(std::uint32_t window) override {
        if (ViewWidget* w = widgetof(window)) w->showcaret(true);
    }
    void hideCaret(std::uint32_t window) override {
        if (ViewWidget* w = widgetof(window)) w->showcaret(false);
    }
    void messageBeep(std::uint32_t) override {
        if (widgetsavailable()) QApplication::beep();
    }
    int borderWidth() override { return 1; }

private:
    // Null for an unknown window and for a view without a widget; the caret calls above then do
    // nothing.
    static ViewWidget* widgetof(std::uint32_t window) {
        const view* v = viewOfWindow(window);
        return v ? v->widget : nullptr;
    }
};

EngineCaret g_enginecaret;

// The layer's image record follows the kit's scale (the session reads it).
void followscale(const view& v) {
    if (image* im = find(v.image)) {
        im->scale = static_cast<std::uint16_t>(std::max<int>(1, qq_GetScale(v.image)));
        // The vertical scale is the scale times the stretch: 50 at stretch 150 gives 75. Rounding
        // down could reach 0 (scale 1 at stretch 50), so 1 is the least.
        im->vscale = static_cast<std::uint16_t>(std::max<int>(1, im->scale * qq_GetStretch(v.image) / 100));
        im->rotation = static_cast<std::uint16_t>(qq_GetRotation(v.image) * 90);
    }
}

void repaintall(view& v) {
    if (v.widget) v.widget->syncbars();
}

// Shows or leaves the thumbnail grid of the view's image; the engine's
// session of that image takes the flag too (it then drops clicks).
void showthumbnails(view& v, bool on) {
    // Offsets into the page mean nothing in the grid and the other way round, so a switch starts
    // at the top left; setting the same state again keeps the position.
    if (v.thumbnails != on) v.hscroll = v.vscroll = 0;
    if (on) {
        // A band marks part of the page, not of the grid.
        v.bandstate = band::none;
        v.bandshown = false;
    }
    v.thumbnails = on;
    // Kept when the grid is left, so qq_ViewGetThumbnailIdx goes on naming the image last shown as
    // a grid.
    if (on) v.thumbimage = v.image;
    if (const std::int16_t s = sessionOf(v); s >= 0) an_SetThumbnailMode(s, on ? 1 : 0);
    if (!on) v.thumbs.clear();
}

}  // namespace

void vad32qq::engine::bindhosts() {
    // Installs a host only where none is set, so the call can be repeated for every opened view
    // and a host set earlier stays.
    if (!vad32an::viewHost()) vad32an::setViewHost(&g_engineviews);
    if (!vad32an::caretHost()) vad32an::setCaretHost(&g_enginecaret);
}

VAD32QQ_API std::int16_t qq_ViewOpen(std::uint32_t parent, std::uint32_t, std::int32_t x, std::int32_t y,
                                     std::int32_t w, std::int32_t h, std::int32_t) {
    auto& table = views();
    for (std::int16_t i = 0; i < view_count; ++i) {
        view& v = table[static_cast<std::size_t>(i)];
        if (v.inuse) continue;
        // The whole slot is reset before it is filled, so no band, scroll position or picture of
        // an earlier view carries over.
        v = view{};
        v.inuse = true;
        v.index = i;
        v.owner = parent;
        v.clientwidth = static_cast<std::int16_t>(std::max(0, w));
        v.clientheight = static_cast<std::int16_t>(std::max(0, h));
        engine::bindhosts();
        if (widgetsavailable()) {
            auto* widget = new ViewWidget(i, windowwidget(parent));
            // The widget is linked before setGeometry and show, since these can bring resize
            // events that work on the view's record.
            v.widget = widget;
            v.window = windowid(widget);
            widget->setGeometry(x, y, std::max(0, w), std::max(0, h));
            widget->setCursor(viewcursor(viewclasscursor()));
            widget->syncbars();
            widget->show();
        } else {
            // Without a display the view still gets a window id, so the calls that find a view by
            // its window keep working.
            v.window = newwindowid();
        }
        return i;
    }
    return -1;
}

VAD32QQ_API std::int16_t qq_ViewClose(std::int16_t index) {
    view* v = checked(index);
    if (!v) return -1;
    // The widget is taken out and the slot reset before the delete, so whatever the destruction
    // sets off finds the view already closed. The image it showed is not closed here.
    ViewWidget* w = v->widget;
    v->widget = nullptr;
    *v = view{};
    delete w;
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetIdx(std::int16_t index, std::int16_t img, std::int16_t option) {
    view* v = checked(index);
    if (!v) return -1;
    // Refused before anything is stored, so a bad option leaves the view as it was.
    if (option != 0 && option != 1 && option != 2 && option != 4) return -1;
    v->image = img;
    v->option = option;
    v->hscroll = v->vscroll = 0;
    // Comes after the image is stored, because showthumbnails copies v.image and looks up its
    // session. Other options leave the thumbnail flag alone.
    if (option == 4) showthumbnails(*v, true);
    // The scale must be set before the reload below, which takes the picture and the scale from
    // the image.
    if ((option == 1 || option == 2) && img >= 0)
        qq_SetScalingOptions(img, static_cast<std::int16_t>(fitscale(*v, img, option, v->clientwidth, v->clientheight)),
                             static_cast<std::int16_t>(std::max<int>(1, qq_GetStretch(img))));
    // A failed load (1) becomes -1 for the caller, but the new image and option stay in the view.
    return qq_ViewReload(index) ? -1 : 0;
}

namespace vad32qq {
// Works out the scale a fit would give at that window size without changing view or image; 0 means
// there is nothing to fit.
int fitscalefor(std::int16_t index, std::int16_t img, std::int16_t option, int width, int height) {
    const view* v = checked(index);
    if (!v || img < 0 || (option != 1 && option != 2)) return 0;
    // A resized window keeps its whole size as its client area (viewproc.cpp).
    const windowsize client = storedsize(width, height, false, false);
    return fitscale(*v, img, option, client.width, client.height);
}
}  // namespace vad32qq

VAD32QQ_API std::int16_t qq_ViewReload(std::int16_t index) {
    view* v = checked(index);
    if (!v) return -1;
    if (v->thumbnails) {
        // The grid afresh: the pictures follow the image's rotation and
        // enhancement; its scale is the grid's own.
        v->page = QImage();
        resetthumbs(*v);
        fitbars(*v);
        qqAnnUpdateEnv(index);
        repaintall(*v);
        return 0;
    }
    // A negative image empties the view, and this counts as success.
    if (v->image < 0) {
        v->page = QImage();
        v->scaledwidth = v->scaledheight = 0;
        fitbars(*v);
        repaintall(*v);
        return 0;
    }
    const std::uint32_t bitmap = qq_LoadBitmap(v->image, nullptr);
    const QImage* picture = bitmap ? ulvimaging::bitmapimage(bitmap) : nullptr;
    // On failure the old page and sizes stay in place, and the result 1 tells this apart from a
    // bad view (-1). A bitmap handle that yields no picture is still released.
    if (!picture) {
        if (bitmap) qq_DeleteBitmap(bitmap);
        return 1;
    }
    // Converted before the bitmap is deleted, since `picture` points at an image held for that
    // handle.
    v->page = picture->convertToFormat(QImage::Format_RGB32);
    qq_DeleteBitmap(bitmap);
    v->scale = qq_GetScale(v->image);
    v->scaledwidth = static_cast<std::int16_t>(std::min(v->page.width(), 32767));
    v->scaledheight = static_cast<std::int16_t>(std::min(v->page.height(), 32767));
    // Has to come before qqAnnUpdateEnv, so that the session finds the new scale and rotation in
    // the image record.
    followscale(*v);
    fitbars(*v);
    qqAnnUpdateEnv(index);
    repaintall(*v);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetScrollBars(std::int16_t index, std::int16_t vertical, std::int16_t horizontal) {
    view* v = checked(index);
    if (!v) return -1;
    // These flags only permit a bar; fitbars decides whether it shows for the current page.
    v->vbar = vertical != 0;
    v->hbar = horizontal != 0;
    fitbars(*v);
    repaintall(*v);
    qqAnnUpdateEnv(index);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetPosition(std::int16_t index, std::uint32_t, std::int32_t x, std::int32_t y,
                                            std::int32_t w, std::int32_t h, std::uint32_t) {
    view* v = checked(index);
    if (!v) return -1;
    w = std::max(0, w);
    h = std::max(0, h);
    if (v->widget) {
        v->widget->setGeometry(x, y, w, h);  // the resize event does the rest
        // A hidden widget gets its resize event only when it is shown; a fit
        // asked for before then needs the new size now.
        if (!v->widget->isVisible()) {
            v->vshown = v->hshown = false;
            onsize(*v, w, h);
        }
    } else {
        // No widget means no resize event, so onsize is called directly. With the flags cleared,
        // storedsize gets the same arguments as in fitscalefor, and a scale worked out there suits
        // the client size stored here.
        v->vshown = v->hshown = false;
        onsize(*v, w, h);
    }
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewGetIdx(std::int16_t index) {
    const view* v = checked(index);
    return v ? v->image : -1;
}

VAD32QQ_API std::uint32_t qq_ViewGetWindow(std::int16_t index) {
    const view* v = checked(index);
    return v ? v->window : 0;
}

VAD32QQ_API std::int16_t qq_ViewGetMode(std::int16_t index) {
    const view* v = checked(index);
    return v ? v->mode : -1;
}

VAD32QQ_API std::int16_t qq_ViewGetScrollPos(std::int16_t index, std::int32_t* x, std::int32_t* y) {
    const view* v = checked(index);
    if (!v) return -1;
    if (x) *x = v->hscroll;
    if (y) *y = v->vscroll;
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetScrollPos(std::int16_t index, std::int32_t x, std::int32_t y) {
    view* v = checked(index);
    if (!v) return -1;
    outlineguard guard(*v);
    // Clamped while still 32 bits wide: 70000 ends at the scroll maximum, whereas narrowing it
    // first would wrap it to 4464.
    v->hscroll = static_cast<std::int16_t>(std::clamp(x, 0, scrollmax(*v, false)));
    v->vscroll = static_cast<std::int16_t>(std::clamp(y, 0, scrollmax(*v, true)));
    if (v->widget) v->widget->scrolled();
    qqAnnUpdateEnv(index);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetBackground(std::int16_t index, std::int16_t flag) {
    view* v = checked(index);
    if (!v) return -1;
    v->background = flag != 0;
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewAnythingSelected(std::int16_t index, std::int32_t* rect) {
    const view* v = checked(index);
    // Only a finished band counts, not one still being dragged. Success returns the index itself,
    // which may be 0, so callers must compare with -1.
    if (!v || v->bandstate != band::finished) return -1;
    if (rect) {
        // The corners come out as stored: after a drag to the left or upwards, left exceeds right
        // or top exceeds bottom.
        rect[0] = v->box.left;
        rect[1] = v->box.top;
        rect[2] = v->box.right;
        rect[3] = v->box.bottom;
    }
    return index;
}

VAD32QQ_API std::int16_t qq_ViewRemoveSelectionBox(std::int16_t index) {
    auto remove = [](view& v) {
        // A view without a band is not redrawn.
        if (v.bandstate == band::none && !v.bandshown) return;
        v.bandstate = band::none;
        v.bandshown = false;
        if (v.widget) v.widget->present();
    };
    if (index == -1) {
        for (int i = 0; i < view_count; ++i)
            if (view* v = viewAt(static_cast<std::int16_t>(i))) remove(*v);
        return 0;
    }
    view* v = checked(index);
    if (!v) return -1;
    remove(*v);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetSelection(std::int16_t index, const std::int32_t* rect) {
    view* v = checked(index);
    if (!v) return -1;
    if (!rect) {
        v->bandstate = band::none;
        v->bandshown = false;
    } else {
        // Stored as given, in client coordinates, neither ordered nor clamped; the clipboard copy
        // orders the corners itself.
        v->box = {rect[0], rect[1], rect[2], rect[3]};
        v->bandstate = band::finished;
        v->bandshown = true;
    }
    if (v->widget) v->widget->present();
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewCopyToClipboard(std::int16_t index, const std::int32_t* rect) {
    view* v = checked(index);
    // A view showing thumbnails has an empty page after its reload, so it is refused here too.
    if (!v || v->page.isNull() || !widgetsavailable()) return -1;
    rect32 b = rect ? rect32{rect[0], rect[1], rect[2], rect[3]} : v->box;
    // The order of choice is the caller's rectangle, then the band, then the visible client area
    // when there is no band.
    if (!rect && v->bandstate == band::none) b = {0, 0, clientw(*v), clienth(*v)};
    // Orders the corners, moves from client to page coordinates by the scroll offset and cuts to
    // the page. A band from 110,60 to 10,20 covers columns 10 to 109 and rows 20 to 59; with
    // hscroll 100 the columns become 110 to 209.
    const QRect area = QRect(QPoint(std::min(b.left, b.right), std::min(b.top, b.bottom)),
                             QPoint(std::max(b.left, b.right) - 1, std::max(b.top, b.bottom) - 1))
                           .translated(v->hscroll, v->vscroll)
                           .intersected(v->page.rect());
    if (area.isEmpty()) return -1;
    QApplication::clipboard()->setImage(v->page.copy(area));
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewSetThumbnailMode(std::int16_t index, std::int16_t flag) {
    view* v = checked(index);
    if (!v) return -1;
    // The flag is switched first because the reload chooses between grid and page by it.
    showthumbnails(*v, flag != 0);
    qq_ViewReload(index);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewGetThumbnailMode(std::int16_t index) {
    const view* v = checked(index);
    return v ? (v->thumbnails ? 1 : 0) : -1;
}

VAD32QQ_API std::int16_t qq_ViewGetThumbnailIdx(std::int16_t index) {
    const view* v = checked(index);
    return v ? v->thumbimage : -1;
}

VAD32QQ_API std::int16_t qq_ViewDoBackground(void) {
    std::int16_t more = 0;
    for (int i = 0; i < view_count; ++i) {
        view* v = viewAt(static_cast<std::int16_t>(i));
        if (!v) continue;
        // A stamp outline left behind by a pointer that went elsewhere. The
        // pointer (a round trip to the display) is asked for only when there
        // is such an outline.
        if (v->widget) {
            const tools::toolview tv = tools::load(*v);
            const bool captured = QWidget::mouseGrabber() == v->widget;
            // The first call supposes the pointer is outside the widget; if even that asks for no
            // toggle, the && skips the pointer query.
            if (tools::idletoggle(tv, captured, false) &&
                tools::idletoggle(tv, captured, v->widget->rect().contains(v->widget->mapFromGlobal(QCursor::pos()))))
                ontoggleoutline(*v);
        }
        // There is no early exit: every open view's session gets its background turn, and one with
        // work left is enough for the result 1.
        if (const std::int16_t s = sessionOf(*v); s >= 0 && an_AnnotationBackground(s) > 0) more = 1;
    }
    return more;
}

VAD32QQ_API std::int16_t qq_ViewStartSelectionBox(std::int16_t index, std::int32_t x, std::int32_t y) {
    view* v = checked(index);
    if (!v) return -1;
    // Both corners start at the pointer, so the band is empty until an update moves the right and
    // bottom ones.
    v->box = {x, y, x, y};
    v->bandstate = band::dragging;
    v->bandshown = true;
    if (v->widget) v->widget->present();
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewUpdateSelectionBox(std::int16_t index, std::int32_t x, std::int32_t y) {
    view* v = checked(index);
    if (!v || v->bandstate != band::dragging) return -1;
    // The moving corner stays inside both the client area and the page. In a client 800 wide, with
    // an unscrolled page 500 wide, x = 650 becomes 500. The inner max keeps the upper bound from
    // falling below 0, as clamp requires.
    v->box.right = std::clamp(x, 0, std::max(0, std::min(clientw(*v), v->scaledwidth - v->hscroll)));
    v->box.bottom = std::clamp(y, 0, std::max(0, std::min(clienth(*v), v->scaledheight - v->vscroll)));
    if (v->widget) v->widget->present();
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewFinishSelectionBox(std::int16_t index, std::int32_t x, std::int32_t y,
                                                   std::int32_t* rect) {
    view* v = checked(index);
    if (!v || v->bandstate != band::dragging) return -1;
    // The last point passes through the same clamp as the drag, so the finished band keeps its
    // limits.
    qq_ViewUpdateSelectionBox(index, x, y);
    if (v->box.left == v->box.right || v->box.top == v->box.bottom) {
        // A click without a drag leaves no band.
        v->bandstate = band::none;
        v->bandshown = false;
    } else {
        v->bandstate = band::finished;
    }
    // Filled even when the band came out empty and the result is -1.
    if (rect) {
        rect[0] = v->box.left;
        rect[1] = v->box.top;
        rect[2] = v->box.right;
        rect[3] = v->box.bottom;
    }
    if (v->widget) v->widget->present();
    return v->bandstate == band::finished ? 0 : -1;
}

VAD32QQ_API std::int16_t qq_DrawSelectionBox(std::int16_t index) {
    view* v = checked(index);
    if (!v) return -1;
    // A toggle, not a setter: calls must come in pairs to leave the outline as it was, which is
    // what outlineguard does.
    v->outline = !v->outline;
    if (v->widget) v->widget->present();
    return 0;
}

VAD32QQ_API std::int16_t qq_SetCustomCursor(std::uint32_t window, std::int16_t mode) {
    if (mode < 0 || mode >= QQ_MODE_COUNT) return -1;
    // Remembered even without a display or an open view, because qq_ViewOpen gives each new widget
    // this cursor.
    setviewclasscursor(mode);
    // One class cursor for every view.
    if (widgetsavailable()) {
        for (int i = 0; i < view_count; ++i)
            if (const view* v = viewAt(static_cast<std::int16_t>(i)); v && v->widget)
                v->widget->setCursor(viewcursor(mode));
    }
    (void)window;
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewRepaintRgn(std::int16_t index, const std::int32_t* rect, std::uint32_t) {
    view* v = checked(index);
    if (!v) return -1;
    if (!v->widget) return 0;
    // The caller's right and bottom edges are exclusive, hence the -1; a null rectangle means the
    // whole back buffer.
    const QRect area = rect ? QRect(QPoint(rect[0], rect[1]), QPoint(rect[2] - 1, rect[3] - 1))
                            : v->widget->backbuffer().rect();
    // The area is composed before it is presented; the band and outline calls above change no page
    // content and present alone.
    v->widget->compose(area);
    v->widget->present();
    return 0;
}
