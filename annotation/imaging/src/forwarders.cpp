// The viewer's selection, dirty-flag, z-order and grid calls, forwarded to
// the session of an image or of the image a view shows; the view geometry
// update.
#include <cstring>
#include <vector>

#include "engine.h"
#include "images.h"
#include "texts.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/host.h"
#include "viewtools.h"

using namespace vad32qq;

namespace {

// The session behind a view (views are not checked beyond being in use),
// -1 when the view shows no image of this layer.
struct viewsession {
    // Stays -1 when the host knows no such view and when its image is not one of this layer's; the
    // calls below test for a negative session before they forward.
    std::int16_t session = -1;
    viewstate view;
};

// The view state is filled in even when no session is found, so a negative session says nothing
// about whether vs.view was read.
viewsession ofview(std::int16_t v) {
    viewsession out;
    if (!host().view(v, out.view)) return out;
    // find() sets no last error, so a view without a session leaves the last error as it was.
    if (const image* im = find(out.view.image); im && im->marker == QQ_ANNOTATED_MARKER) out.session = im->session;
    return out;
}

// The same marker test as in ofview, for calls that name an image handle directly. Unlike
// annotated() it reports a refused handle by -1 alone, without a last error.
std::int16_t ofimage(std::int16_t h) {
    const image* im = find(h);
    return im && im->marker == QQ_ANNOTATED_MARKER ? im->session : -1;
}

// A call that changes what is drawn, with the view window's device context.
template <typename F>
std::int16_t drawing(const viewsession& vs, F call) {
    // The host may give 0 here; the call still runs with it, and just the release is skipped. The
    // result is kept in r so that the context goes back before the caller acts on it.
    const std::uint32_t dc = host().windowdc(vs.view.window);
    const std::int16_t r = call(dc);
    if (dc) host().releasedc(vs.view.window, dc);
    return r;
}

}  // namespace

VAD32QQ_API std::int16_t qq_AnnSelectRegion(std::int16_t view, const std::int32_t* rect) {
    const viewsession vs = ofview(view);
    if (vs.session < 0) return 0;
    const std::int16_t r = drawing(vs, [&](std::uint32_t dc) { return an_SelectRegion(vs.session, dc, rect); });
    // A region that selected nothing changes neither the mode nor the owner's count. By now
    // drawing() has released the device context, so the mode change and the notification run
    // without it held.
    if (r) {
        host().setviewmode(view, static_cast<std::int16_t>(QQ_MODE_PICK));
        host().post(vs.view.window, QQN_SELCOUNT, static_cast<std::uintptr_t>(view), an_NumSelected(vs.session));
    }
    return r;
}

VAD32QQ_API std::int16_t qq_AnnUnselectAll(std::int16_t view) {
    const viewsession vs = ofview(view);
    if (vs.session < 0) return 0;
    return drawing(vs, [&](std::uint32_t dc) { return an_UnselectAll(vs.session, dc, 0); });
}

// A view without a session counts as one with nothing selected.
VAD32QQ_API std::int16_t qq_AnnNumSelected(std::int16_t view) {
    const viewsession vs = ofview(view);
    return vs.session < 0 ? 0 : an_NumSelected(vs.session);
}

// Takes an image handle, not a view: the flag belongs to the session, so an image that no view
// shows can be asked too. 0 also stands for a handle without a session.
VAD32QQ_API std::int16_t qq_AnnIsViewDirty(std::int16_t image) {
    const std::int16_t s = ofimage(image);
    return s < 0 ? 0 : an_IsViewDirty(s);
}

VAD32QQ_API std::int16_t qq_AnnIsViewPageDirty(std::int16_t image, std::uint16_t page) {
    const std::int16_t s = ofimage(image);
    return s < 0 ? 0 : an_IsPageDirty(s, page);
}

// Clears the flag that qq_AnnIsViewDirty reads, the same one a completed merge clears. Handles can
// share a session, and the flag is then cleared for all of them.
VAD32QQ_API std::int16_t qq_AnnClearFileDirtyFlag(std::int16_t image) {
    const std::int16_t s = ofimage(image);
    return s < 0 ? 0 : an_ClearViewDirtyFlag(s);
}

VAD32QQ_API std::int16_t qq_AnnClearPageDirtyFlag(std::int16_t image, std::uint16_t page) {
    const std::int16_t s = ofimage(image);
    return s < 0 ? 0 : an_ClearPageDirtyFlag(s, page);
}

// The view serves to find the session; the coordinates pass through unchanged. Without a session
// the result is 0 and out is not written, so test the result before reading it.
VAD32QQ_API std::int16_t qq_ViewTranslateRect(std::int16_t view, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                              std::int32_t y2, std::int32_t* out, std::int16_t direction) {
    const viewsession vs = ofview(view);
    return vs.session < 0 ? 0 : an_TranslateRect(vs.session, x1, y1, x2, y2, out, direction);
}

// The restacking calls go through drawing() because a new order changes what the window shows.
VAD32QQ_API std::int16_t qq_AnnBringSelectedToFront(std::int16_t view) {
    const viewsession vs = ofview(view);
    if (vs.session < 0) return 0;
    return drawing(vs, [&](std::uint32_t dc) { return an_BringSelectedToFront(vs.session, dc); });
}

VAD32QQ_API std::int16_t qq_AnnSendSelectedToBack(std::int16_t view) {
    const viewsession vs = ofview(view);
    if (vs.session < 0) return 0;
    return drawing(vs, [&](std::uint32_t dc) { return an_SendSelectedToBack(vs.session, dc); });
}

VAD32QQ_API std::int16_t qq_AnnGetFileLinkType(std::int16_t image) {
    // The image is not checked: a handle without a record names no session.
    const vad32qq::image* im = find(image);
    // Here -1 goes on to the engine, so its answer for no session is what the caller gets, where
    // the other image calls return 0 themselves. The marker is not tested either.
    return an_GetFileLinkType(im ? im->session : std::int16_t{-1});
}

VAD32QQ_API std::int16_t qq_ViewAnnAlignSelected(std::int16_t view, std::int16_t code) {
    const viewsession vs = ofview(view);
    if (vs.session < 0) return 0;
    return drawing(vs, [&](std::uint32_t dc) { return an_AlignSelected(vs.session, code, dc); });
}

// Needs no device context, as it works on the caller's numbers. Without a session x and y keep
// their values.
VAD32QQ_API std::int16_t qq_ViewAnnSnapToGrid(std::int16_t view, std::int32_t* x, std::int32_t* y) {
    const viewsession vs = ofview(view);
    return vs.session < 0 ? 0 : an_SnapToGrid(vs.session, x, y);
}

VAD32QQ_API std::int16_t qq_ViewAnnSetSnapToGrid(std::int16_t view, std::int16_t step) {
    const viewsession vs = ofview(view);
    return vs.session < 0 ? 0 : an_SetSnapToGrid(vs.session, step);
}

VAD32QQ_API std::int16_t qq_ViewAnnGetSnapToGrid(std::int16_t view) {
    const viewsession vs = ofview(view);
    return vs.session < 0 ? 0 : an_GetSnapToGrid(vs.session);
}

// Needs no session, so it also works for a view whose image is not annotated. The results differ
// from the calls above: 0 is success, and -1 is a refused block or an unknown view.
VAD32QQ_API std::int16_t qq_ViewSetDropBoxProps(std::int16_t view, const void* block) {
    // Only a stamp's or a field's block: the placement reads its fields.
    const std::size_t size = tools::dropboxsize(block);
    if (!size) return -1;
    const auto* p = static_cast<const std::uint8_t*>(block);
    // The bytes are copied so that what the host receives does not point into the caller's block.
    std::vector<std::uint8_t> copy(p, p + size);
    return host().setdropbox(view, copy) ? 0 : -1;
}

// Gathers window, scroll position, sizes, scale and rotation from the view and its image and hands
// them to the session in one block. Nothing is updated when the view has no session.
VAD32QQ_API std::int16_t qqAnnUpdateEnv(std::int16_t view) {
    if (view < 0 || view > 30) return 0;
    const viewsession vs = ofview(view);
    // Looked up again because viewsession carries the session but not the record, and the page,
    // scales and rotation below come from the record.
    const image* im = find(vs.view.image);
    if (vs.session < 0 || !im) return 0;
    // Zeroed first, so that fields not set below, such as hBitmap, reach the engine as 0.
    _ann_env_struct env{};
    env.hWnd = vs.view.window;
    env.curPage = im->page;
    env.vScroll = vs.view.vscroll;
    env.hScroll = vs.view.hscroll;
    clientrect rc;
    // One is added to both spans, so even a rectangle from 0 to 0 gives a size of 1, the same size
    // used when the host knows no client area.
    if (host().client(vs.view.window, rc)) {
        env.clientWidth = static_cast<std::int16_t>(rc.right - rc.left + 1);
        env.clientHeight = static_cast<std::int16_t>(rc.bottom - rc.top + 1);
    } else {
        env.clientWidth = env.clientHeight = 1;
    }
    env.imageWidth = static_cast<std::int16_t>(qq_GetTrueImgWidth(vs.view.image));
    env.imageHeight = static_cast<std::int16_t>(qq_GetTrueImgHeight(vs.view.image));
    env.scaledWidth = vs.view.scaledwidth;
    env.scaledHeight = vs.view.scaledheight;
    env.scale = static_cast<std::int16_t>(im->scale);
    // The vertical scale as a percentage of the horizontal one, rounded down: scale 50 with vscale
    // 100 gives 200, scale 75 with vscale 50 gives 66. The test keeps a scale of 0 from being
    // divided by.
    env.aspect = im->scale ? static_cast<std::int16_t>(im->vscale * 100 / im->scale) : 0;
    env.resolution = qq_GetHzDPI(vs.view.image);
    // Values other than the four quarter turns are passed as 0, unturned.
    env.rotation = im->rotation == 0 || im->rotation == 90 || im->rotation == 180 || im->rotation == 270
                       ? static_cast<std::int16_t>(im->rotation)
                       : 0;
    return drawing(vs, [&](std::uint32_t dc) { return an_UpdateAnnotationEnv(vs.session, dc, &env); });
}
