// The view window procedure without a display.
#include "viewproc.h"

#include <algorithm>

#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq/view.h"
#include "viewthumbs.h"
#include "viewwidget.h"

namespace vad32qq {

namespace {

// Turns window messages into changes of the view record, calls into the annotation engine and
// notifications to the view's owner. The size and scroll handlers work out bars and offsets from
// the client and scaled sizes, then tell the widget, if there is one, and refresh the annotation
// environment. Key, character and focus messages reach the engine before the owner is notified.
// Mouse messages go to an installed hook, but over thumbnails the thumbnail code takes them.
std::int16_t g_nesting = 0;  // resize re-entry guard, one for all views

std::int16_t number(const view& v) { return v.index; }

}  // namespace

int clientw(const view& v) { return std::max(0, v.clientwidth - (v.vshown ? scrollbar_extent : 0)); }
int clienth(const view& v) { return std::max(0, v.clientheight - (v.hshown ? scrollbar_extent : 0)); }

// Depends on the bars now showing, so vshown and hshown must be settled first. A page 1000 high in
// a usable height of 600 gives 400; a page that fits gives 0.
int scrollmax(const view& v, bool vertical) {
    return vertical ? std::max(0, v.scaledheight - clienth(v)) : std::max(0, v.scaledwidth - clientw(v));
}

void fitbars(view& v) {
    // The stored client size includes the bars: decide on the full size,
    // then once more when the other bar took its strip.
    if (v.thumbnails) {
        const thumbgrid g = thumbgridof(v);
        v.scaledwidth = static_cast<std::int16_t>(std::min(g.width, 32767));
        v.scaledheight = static_cast<std::int16_t>(std::min(g.height, 32767));
    }
    // Cleared first because clientw and clienth subtract the bars that show: two bars left from
    // the last fit could keep each other alive on a page that now fits.
    v.vshown = v.hshown = false;
    // If a bar took 16 pixels, a page 120 wide and 90 high in a 100 by 100 client would get only
    // the horizontal bar in pass one; pass two finds 90 > 84 and adds the vertical one.
    for (int pass = 0; pass < 2; ++pass) {
        v.vshown = v.vbar && v.scaledheight > clienth(v);
        v.hshown = v.hbar && v.scaledwidth > clientw(v);
    }
    v.hscroll = static_cast<std::int16_t>(std::clamp<int>(v.hscroll, 0, scrollmax(v, false)));
    v.vscroll = static_cast<std::int16_t>(std::clamp<int>(v.vscroll, 0, scrollmax(v, true)));
}

outlineguard::outlineguard(view& v) : v_(v) {
    // The draw call toggles the flag, so it is made only while the outline is on. A guard nested
    // inside another finds it off and does nothing.
    if (!v_.dropbox.empty() && v_.outline) {
        qq_DrawSelectionBox(v_.index);
        erased_ = true;
    }
}

outlineguard::~outlineguard() {
    if (erased_ && v_.inuse) qq_DrawSelectionBox(v_.index);
}

void onsize(view& v, int width, int height) {
    outlineguard guard(v);
    // Must run before fitbars, which overwrites the bar flags passed here.
    const windowsize size = storedsize(width, height, v.vshown, v.hshown);
    v.clientwidth = static_cast<std::int16_t>(size.width);
    v.clientheight = static_cast<std::int16_t>(size.height);
    // A resize arriving from inside the calls below only stores its size and does not start a
    // second fit.
    if (++g_nesting == 1) {
        fitbars(v);
        if (v.widget) v.widget->syncbars();
        qqAnnUpdateEnv(v.index);
    }
    --g_nesting;
}

void onscroll(view& v, bool vertical, int request, int thumb) {
    outlineguard guard(v);
    const int old = vertical ? v.vscroll : v.hscroll;
    const int max = scrollmax(v, vertical);
    const int p = scrollrule(request, old, 0, max, linestep(0, max), pagestep(vertical ? clienth(v) : clientw(v)),
                             thumb);
    if (p == old) return;
    if (vertical)
        v.vscroll = static_cast<std::int16_t>(p);
    else
        v.hscroll = static_cast<std::int16_t>(p);
    if (v.widget) v.widget->scrolled();
    qqAnnUpdateEnv(v.index);
}

void onkeydown(view& v, std::uint32_t key, std::uint32_t lparam, bool shift) {
    if (v.image < 0) return;
    // The shift flag goes to the engine only; the owner's notification below carries the plain
    // key.
    const std::uint32_t wparam = key | (shift ? static_cast<std::uint32_t>(ANN_KEY_SHIFT) : 0u);
    if (lparam & key_extended) {
        toEngine(v, WM_KEYDOWN_, wparam, lparam);
    } else {
        // Without the extended bit, only these keys reach the engine, and they get the bit added.
        // Other plain keys are just reported to the owner.
        switch (key) {
            case VK_HOME_: case VK_END_: case VK_UP_: case VK_DOWN_:
            case VK_LEFT_: case VK_RIGHT_: case VK_DELETE_: case VK_INSERT_:
                toEngine(v, WM_KEYDOWN_, wparam, lparam | key_extended);
                break;
            default: break;
        }
    }
    if (key == VK_DELETE_ && v.mode == QQ_MODE_PICK) {
        qq_ViewAnnDeleteSelected(number(v));
        notify(v, QQN_SELCOUNT, static_cast<std::uintptr_t>(number(v)), 0);
    }
    notify(v, QQN_KEYDOWN, static_cast<std::uintptr_t>(number(v)), static_cast<std::intptr_t>(key));
}

void onchar(view& v, std::uint32_t character) {
    toEngine(v, WM_CHAR_, character, 0);
    notify(v, QQN_CHAR, static_cast<std::uintptr_t>(number(v)), static_cast<std::intptr_t>(character));
}

void onsyskey(view& v, std::uint32_t message, std::uint32_t key, std::uint32_t lparam) {
    toEngine(v, message, key, lparam);
}

void onfocus(view& v, bool gained, std::uint32_t other) {
    toEngine(v, gained ? WM_SETFOCUS_ : WM_KILLFOCUS_, other, 0);
    notify(v, gained ? QQN_SETFOCUS : QQN_KILLFOCUS, static_cast<std::uintptr_t>(number(v)),
           static_cast<std::intptr_t>(other));
}

void onthumbpick(view& v, int page) {
    if (!v.thumbnails) return;
    // The page is set before the grid is left, because leaving it reloads the view from the image.
    qq_SetPage(v.thumbimage >= 0 ? v.thumbimage : v.image, static_cast<std::int16_t>(page));
    qq_ViewSetThumbnailMode(number(v), 0);
    notify(v, QQN_THUMBPAGE, static_cast<std::uintptr_t>(page), 0);
}

void ontoggleoutline(view& v) { qq_DrawSelectionBox(number(v)); }

std::intptr_t onmouse(view& v, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    // Asked before the hook, since a pick has already cleared v.thumbnails and the next test would
    // let the message through.
    if (afterthumbpick(v, message)) return 0;
    if (mousehook hook = currentmousehook(); hook && !v.thumbnails) return hook(v, message, wparam, lparam);
    // Without the tools, and over the thumbnails, the owner hears of every
    // mouse message; the engine gets them unless the thumbnails show.
    const auto n = static_cast<std::uintptr_t>(number(v));
    const auto lp = static_cast<std::intptr_t>(lparam);
    switch (message) {
        case WM_RBUTTONDOWN_:
        case WM_RBUTTONDBLCLK_: notify(v, QQN_RBUTTONDOWN, n, lp); break;
        case WM_RBUTTONUP_: notify(v, QQN_RBUTTONUP, n, lp); break;
        default: break;
    }
    if (v.thumbnails)
        thumbmouse(v, message, lparam);
    else
        toEngine(v, message, wparam, lparam);
    switch (message) {
        case WM_MOUSEMOVE_: notify(v, QQN_MOUSEMOVE, n, lp); break;
        case WM_LBUTTONDOWN_:
        case WM_LBUTTONDBLCLK_: notify(v, QQN_LBUTTONDOWN, n, lp); break;
        case WM_LBUTTONUP_: notify(v, QQN_LBUTTONUP, n, lp); break;
        default: break;
    }
    return 0;
}

void oncommand(view& v, std::uint32_t id) {
    if (commandhook hook = currentcommandhook()) hook(v, id);
}

}  // namespace vad32qq
