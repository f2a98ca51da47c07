// The process-wide tool mode: what entering a mode does to the session of
// each view's image, and the rectangle and highlight defaults that this
// layer keeps per image because the engine keeps one for the whole family.
#include <cstring>

#include "images.h"
#include "vad32an.h"
#include "vad32qq/view.h"
#include "viewwidget.h"

using namespace vad32qq;

namespace {

// What entering a mode does to a session.
enum class state { unchanged, notool, select, draw };
// One row of the mode table; `type` is read only when `what` is draw.
struct entry {
    state what;
    std::uint16_t type;  // for draw
};

// Indexed by the mode number itself, so the rows must stay in the order of the QQ_MODE_* values. A
// notool row also enters draw mode, but with ANN_TYPE_NONE.
constexpr entry table[QQ_MODE_COUNT] = {
    {state::notool, 0},                   // 0 none
    {state::unchanged, 0},                // 1 select
    {state::notool, 0},                   // 2 move
    {state::notool, 0},                   // 3 hand
    {state::unchanged, 0},                // 4 magnify
    {state::select, 0},                   // 5 pick
    {state::draw, ANN_TYPE_CIRCLE},       // 6 circle arrow
    {state::draw, ANN_TYPE_HILITE},       // 7 highlight
    {state::draw, ANN_TYPE_BITMAP},       // 8 stamp
    {state::draw, ANN_TYPE_POSTIT},       // 9 text
    {state::select, 0},                   // 10 quiet pick
    {state::draw, ANN_TYPE_ARROW},        // 11 line
    {state::notool, 0},                   // 12 cover-page field
    {state::unchanged, 0},                // 13 text I-beam
    {state::draw, ANN_TYPE_CIRCLE},       // 14 circle
    {state::draw, ANN_TYPE_RECT},         // 15 rectangle
    {state::draw, ANN_TYPE_WHITEOUT},     // 16 white-out
    {state::unchanged, 0},                // 17..20 sizing
    {state::unchanged, 0},
    {state::unchanged, 0},
    {state::unchanged, 0},
    {state::notool, 0},                   // 21 click (named view only)
    {state::unchanged, 0},                // 22 select view
};

// Null for a view without an image, an image without the marker, or a negative session, so callers
// may use im->session without a further test.
image* annotatedimage(const view& v) {
    image* im = find(v.image);
    return im && im->marker == QQ_ANNOTATED_MARKER && im->session >= 0 ? im : nullptr;
}

// Keeps the engine's family default in the image default of the mode left.
void saveleaving(const view& v) {
    image* im = annotatedimage(v);
    if (!im) return;
    // The engine's one rectangle default belongs to whichever mode the view is in, so v.mode
    // decides which copy receives it. This has to run before v.mode is overwritten. White-out is
    // not saved, since its default is derived anew on each entry.
    if (v.mode == QQ_MODE_RECT) an_GetRectDefaultObj(im->session, &im->rectbase, &im->rect);
    if (v.mode == QQ_MODE_HIGHLITE) an_GetRectDefaultObj(im->session, &im->hilitebase, &im->hilite);
}

void enter(const view& v, std::int16_t session, std::int16_t mode) {
    // No range check here: `mode` must already be within 0..QQ_MODE_COUNT-1.
    const entry e = table[mode];
    if (e.what == state::unchanged) return;
    const std::uint32_t dc = viewDC(v);
    if (e.what == state::select)
        an_EnterSelectMode(session, dc);
    else
        an_EnterDrawMode(session, dc, e.what == state::draw ? e.type : static_cast<std::uint16_t>(ANN_TYPE_NONE));
    releaseViewDC(v, dc);
}

}  // namespace

namespace vad32qq {

// The white-out default: the rectangle default turned white and filled.
void whiteoutdefault(const image& im, _ann_base_record_struct& base, _ann_rect_record_struct& rect) {
    // Works on copies, so the rectangle default of the image keeps its own colour and fill.
    base = im.rectbase;
    rect = im.rect;
    base.type = ANN_TYPE_WHITEOUT;
    // Keeps the top byte and sets the other three: 0x80112233 becomes 0x80FFFFFF.
    base.colour = (base.colour & 0xFF000000u) | 0x00FFFFFFu;
    base.opaque = 1;
    base.viewMode = 0;
    rect.width = 1;
    rect.filled = 1;
    rect.fillColour = (rect.fillColour & 0xFF000000u) | 0x00FFFFFFu;
}

}  // namespace vad32qq

// Puts every view in use into the mode, not only the named one, and answers the mode the named
// view had before. A bad index answers -1 and changes nothing.
VAD32QQ_API std::int16_t qq_ViewSetMode(std::int16_t index, std::int16_t mode) {
    view* named = viewAt(index);
    if (!named) return -1;
    qq_ViewRemoveSelectionBox(-1);
    if (!named->dropbox.empty() && named->outline) qq_DrawSelectionBox(index);
    // A mode out of range, such as -3 or QQ_MODE_COUNT, becomes the select-view mode, which keeps
    // the table lookup in enter() within bounds.
    if (mode < 0 || mode >= QQ_MODE_COUNT) mode = QQ_MODE_SELECT_VIEW;
    // Read now, because the loop below overwrites the mode of the named view too.
    const std::int16_t previous = named->mode;
    saveleaving(*named);
    // The named view is entered on its own first. For the click mode this is the only session that
    // is switched, as the loop passes over the others.
    if (const std::int16_t s = sessionOf(*named); s >= 0) {
        enter(*named, s, mode);
        // Only the full pick mode reports the number of selected objects, and only to the named
        // view's owner; quiet pick enters the same select state silently.
        if (mode == QQ_MODE_PICK)
            notify(*named, QQN_SELCOUNT, static_cast<std::uintptr_t>(index), an_NumSelected(s));
    }
    for (int i = 0; i < view_count; ++i) {
        view* v = viewAt(static_cast<std::int16_t>(i));
        if (!v) continue;
        saveleaving(*v);
        v->mode = mode;
        qq_SetCustomCursor(v->window, mode);
        image* im = annotatedimage(*v);
        // Mode and cursor are already set at this point, so a view without an annotated image
        // still follows the tool change.
        if (!im || mode == QQ_MODE_CLICK) continue;
        enter(*v, im->session, mode);
        // Puts the image's own highlight default into the engine, in place of whatever the shared
        // rectangle default held after the previous mode.
        if (mode == QQ_MODE_HIGHLITE) an_SetRectDefaultObj(im->session, &im->hilitebase, &im->hilite);
        if (mode == QQ_MODE_RECT) an_SetRectDefaultObj(im->session, &im->rectbase, &im->rect);
        // Built from the current rectangle default each time, so a new rectangle setting shows up
        // at the next white-out entry. The result goes to the engine and is not kept in the image.
        if (mode == QQ_MODE_WHITEOUT) {
            _ann_base_record_struct b{};
            _ann_rect_record_struct r{};
            whiteoutdefault(*im, b, r);
            an_SetRectDefaultObj(im->session, &b, &r);
        }
    }
    return previous;
}

namespace {

// While the view is in the mode concerned, the engine holds the live default and is asked; in
// another mode the copy in the image is the valid one.
std::int16_t getdefault(std::int16_t index, std::int16_t mode, _ann_base_record_struct* base,
                        _ann_rect_record_struct* rect, bool hilite) {
    const view* v = viewAt(index);
    image* im = v ? annotatedimage(*v) : nullptr;
    if (!im || !base || !rect) return -1;
    if (v->mode == mode) return an_GetRectDefaultObj(im->session, base, rect);
    *base = hilite ? im->hilitebase : im->rectbase;
    *rect = hilite ? im->hilite : im->rect;
    return 0;
}

// The image's copy is written in either case, the engine only while the mode is current. Setting
// the highlight default during rectangle mode therefore leaves the active rectangle default alone;
// the new value is loaded when highlight mode is next entered.
std::int16_t setdefault(std::int16_t index, std::int16_t mode, const _ann_base_record_struct* base,
                        const _ann_rect_record_struct* rect, bool hilite) {
    const view* v = viewAt(index);
    image* im = v ? annotatedimage(*v) : nullptr;
    if (!im || !base || !rect) return -1;
    (hilite ? im->hilitebase : im->rectbase) = *base;
    (hilite ? im->hilite : im->rect) = *rect;
    if (v->mode == mode) return an_SetRectDefaultObj(im->session, base, rect);
    return 0;
}

}  // namespace

VAD32QQ_API std::int16_t qq_ViewGetHiliteDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                           _ann_rect_record_struct* rect) {
    // The mode and the flag must name the same tool: the mode decides who is asked, the flag which
    // stored copy is read.
    return getdefault(view, QQ_MODE_HIGHLITE, base, rect, true);
}

VAD32QQ_API std::int16_t qq_ViewSetHiliteDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                           const _ann_rect_record_struct* rect) {
    // Answers 0 when only the stored copy was written, otherwise the engine's result.
    return setdefault(view, QQ_MODE_HIGHLITE, base, rect, true);
}

VAD32QQ_API std::int16_t qq_ViewGetRectDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_rect_record_struct* rect) {
    return getdefault(view, QQ_MODE_RECT, base, rect, false);
}

VAD32QQ_API std::int16_t qq_ViewSetRectDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_rect_record_struct* rect) {
    // Changes the source of the white-out default as well, but an active white-out mode keeps its
    // values until it is entered again.
    return setdefault(view, QQ_MODE_RECT, base, rect, false);
}
