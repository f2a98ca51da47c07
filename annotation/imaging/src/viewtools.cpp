// The view's mouse tools: which messages reach the engine in each mode, the
// region-selection band and its commands, the hand pan, the pick and note
// cursors and the clicks that the no-tool mode reports.
#include "viewtools.h"

#include <algorithm>

#include "w32/text.h"

#include "vad32qq.h"

namespace vad32qq::tools {

namespace {

// Routes a view's mouse messages by its mode to the annotation engine, the selection band, hand
// panning or stamp placement. mouse is the entry point: it passes presses, moves and releases to a
// helper for each, then posts notifications through the host. A right press over a finished band
// can also choose a menu command, which command carries out. The toolhost methods defined here
// forward to the an_ and qq_ calls. Panning measures from the point kept here, so a press has to
// come before the moves that pan.
point last;  // the last press position, shared by every view

// Going through 16 unsigned bits stops a negative x from spilling into the high word: (-1, 2)
// packs to 0x0002FFFF.
std::intptr_t packed(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                      static_cast<std::uint16_t>(x));
}

std::uint32_t lparam(const mouseevent& e) { return static_cast<std::uint32_t>(packed(e.x, e.y)); }

bool hasimage(const toolview& v) { return v.image >= 0; }
bool hassession(const toolview& v) { return v.session >= 0; }

// Hands the message to the engine with the view's device context.
void engine(toolhost& h, toolview& v, const mouseevent& e) {
    // Without a session the message is dropped. The device context is held just for this one call
    // and given back only if one was obtained.
    if (!hassession(v)) return;
    const std::uint32_t dc = h.dc(v);
    h.handleevent(v, dc, e.message, e.keys, lparam(e));
    if (dc) h.releasedc(v, dc);
}

// Posts only when the engine finds something under the pointer; the object handle stays 0 unless
// cursorover fills it in.
void clickreport(toolhost& h, toolview& v, const mouseevent& e) {
    if (!hassession(v)) return;
    std::uint32_t object = 0;
    if (h.cursorover(v, e.x, e.y, &object) == 0) return;
    h.post(v, e.message == ANN_WM_LBUTTONDBLCLK ? n_anndblclk : n_annclick, static_cast<std::uintptr_t>(v.index),
           static_cast<std::intptr_t>(object));
}

void pan(toolhost& h, toolview& v, const mouseevent& e) {
    if (e.x == last.x && e.y == last.y) return;
    const std::int32_t x = panscroll(v.hscroll, e.x - last.x, v.scaledwidth, v.clientwidth);
    const std::int32_t y = panscroll(v.vscroll, e.y - last.y, v.scaledheight, v.clientheight);
    h.setscroll(v, x, y);
    // The next delta starts here; otherwise each move would count the whole drag so far again.
    last = {e.x, e.y};
}

bool regionmode(std::int16_t mode) { return mode == mode_select || mode == mode_select_view; }
// In these modes the engine gets moves whether or not the left button is down, unlike mode_text,
// which forwards them only during a drag.
bool drawingmode(std::int16_t mode) {
    return mode == 6 || mode == 7 || mode == 11 || mode == 14 || mode == 15 || mode == 16;
}
bool placementmode(std::int16_t mode) { return mode == mode_stamp || mode == mode_coverpg; }

void leftpress(toolhost& h, toolview& v, const mouseevent& e) {
    switch (v.mode) {
    case mode_none: clickreport(h, v, e); break;
    case mode_select:
    case mode_select_view: {
        // The engine is put into draw mode with no tool before the band starts. The band itself
        // needs no session, so selecting a region works without one.
        if (hassession(v)) {
            const std::uint32_t dc = h.dc(v);
            h.enterdrawmode(v, dc, ANN_TYPE_NONE);
            if (dc) h.releasedc(v, dc);
        }
        h.startband(v, e.x, e.y);
        break;
    }
    case mode_hand:
        h.setcursor(v, -1);
        h.handcursor(v);
        h.capture(v, true);
        break;
    case mode_stamp:
    case mode_coverpg: placepress(h, v, e.x, e.y); break;
    case mode_pick:
    case mode_text:
    // For mode_click this press is all the engine gets, as neither move nor leftrelease has a
    // branch for that mode.
    case mode_click: engine(h, v, e); break;
    default:
        if (drawingmode(v.mode)) engine(h, v, e);
        break;
    }
}

void move(toolhost& h, toolview& v, const mouseevent& e) {
    const bool left = (e.keys & ANN_MK_LBUTTON) != 0;
    if (regionmode(v.mode)) {
        if (left) h.updateband(v, e.x, e.y);
    } else if (v.mode == mode_hand) {
        if (left) pan(h, v, e);
    } else if (v.mode == mode_pick) {
        engine(h, v, e);
        // The hover test follows the engine's handling of the move, so the cursor reflects the
        // state after it.
        if (hassession(v)) h.setcursor(v, hovercursor(h.cursorover(v, e.x, e.y, nullptr)));
    } else if (v.mode == mode_text) {
        if (left)
            engine(h, v, e);
        else
            h.setcursor(v, notecursor(hassession(v) ? h.cursorover(v, e.x, e.y, nullptr) : 0));
    } else if (placementmode(v.mode)) {
        placemove(h, v, e.x, e.y, left);
    } else if (drawingmode(v.mode)) {
        engine(h, v, e);
    }
}

void leftrelease(toolhost& h, toolview& v, const mouseevent& e) {
    if (regionmode(v.mode)) {
        h.finishband(v, e.x, e.y);
    } else if (v.mode == mode_hand) {
        // Covers the stretch between the last move and the release; pan returns at once if the
        // pointer has not moved since.
        pan(h, v, e);
        h.capture(v, false);
        h.setcursor(v, mode_hand);
    } else if (placementmode(v.mode)) {
        placerelease(h, v);
    } else if (v.mode == mode_pick || v.mode == mode_text || drawingmode(v.mode)) {
        engine(h, v, e);
    }
}

}  // namespace

toolhost::~toolhost() = default;
fielddialog::~fielddialog() = default;

void toolhost::selectregion(toolview& v, const rect& r) {
    const std::int32_t box[4] = {r.left, r.top, r.right, r.bottom};
    qq_AnnSelectRegion(v.index, box);
}
void toolhost::unselectall(toolview& v) { qq_AnnUnselectAll(v.index); }
void toolhost::snap(toolview& v, std::int32_t& x, std::int32_t& y) { qq_ViewAnnSnapToGrid(v.index, &x, &y); }

std::int16_t toolhost::handleevent(const toolview& v, std::uint32_t dc, std::uint32_t message, std::uint32_t wparam,
                                   std::uint32_t lparam) {
    return an_AnnotationHandleEvent(v.session, dc, v.window, message, wparam, lparam);
}
std::int16_t toolhost::cursorover(const toolview& v, int x, int y, std::uint32_t* object) {
    return an_IsCursorOverAnything(v.session, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), object);
}
void toolhost::enterdrawmode(const toolview& v, std::uint32_t dc, std::uint16_t tool) {
    an_EnterDrawMode(v.session, dc, tool);
}
std::int16_t toolhost::numselected(const toolview& v) { return an_NumSelected(v.session); }
std::int16_t toolhost::currentprocess(const toolview& v) { return an_GetCurrentProcess(v.session); }
rect toolhost::translate(const toolview& v, const rect& r, std::int16_t direction) {
    // The output starts as a copy of the input, so a call that writes nothing returns the
    // rectangle as given.
    std::int32_t out[4] = {r.left, r.top, r.right, r.bottom};
    an_TranslateRect(v.session, r.left, r.top, r.right, r.bottom, out, direction);
    return {out[0], out[1], out[2], out[3]};
}
std::uint32_t toolhost::addrect(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                                const _ann_rect_record_struct& rec) {
    return an_AddRectObj(v.session, dc, &base, &rec);
}
std::uint32_t toolhost::addbmp(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                               const _ann_bmp_record_struct& rec) {
    return an_AddBmpObj(v.session, dc, &base, &rec);
}
std::uint32_t toolhost::addpost(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                                const _ann_post_record_struct& rec, const std::string& text) {
    return an_AddPostObj(v.session, dc, &base, &rec, text.c_str());
}
void toolhost::bmpdefault(const toolview& v, _ann_base_record_struct& base, _ann_bmp_record_struct& rec) {
    an_GetBmpDefaultObj(v.session, &base, &rec);
}
void toolhost::postdefault(const toolview& v, _ann_base_record_struct& base, _ann_post_record_struct& rec) {
    an_GetPostDefaultObj(v.session, &base, &rec);
}

point lastpointer() { return last; }

std::string cut(const std::string& s, std::size_t max) { return s.substr(0, w32::text::ansiCutLength(s, max)); }

// Adds a quadratic boost to fast drags, with the sign kept: 40 becomes 40 + 1600 / 200 = 48 and
// -40 becomes -48. Below 15 pixels the extra term truncates to zero, so slow drags follow the
// pointer exactly.
std::int32_t panstep(std::int32_t d) {
    const std::int32_t sign = d > 0 ? 1 : d < 0 ? -1 : 0;
    return d + sign * d * d / 200;
}

// Dragging right or down lowers the scroll position. With scroll 100, d 40, extent 1000 and client
// 600 the result is 100 - 48 = 52, within 0 to 400. An extent smaller than the client pins the
// position at 0.
std::int32_t panscroll(std::int32_t scroll, std::int32_t d, std::int32_t extent, std::int32_t client) {
    const std::int32_t high = std::max<std::int32_t>(0, extent - client);
    return std::clamp<std::int32_t>(scroll - panstep(d), 0, high);
}

// Takes the id that cursorover returns. Two ids share each resize cursor, and any other, including
// the 0 that means nothing was hit, gives the pick cursor.
int hovercursor(std::int16_t id) {
    switch (static_cast<std::uint16_t>(id)) {
    case 0x2001:
    case 0x2007: return mode_size_nwse;
    case 0x2002:
    case 0x2006: return mode_size_nesw;
    case 0x2003:
    case 0x2008: return mode_size_ns;
    case 0x2004:
    case 0x2005: return mode_size_we;
    default: return mode_pick;
    }
}

int notecursor(std::int16_t id) { return static_cast<std::uint16_t>(id) == 0x200B ? cursor_ibeam : mode_text; }

// Band edges are inclusive, hence the + 1. A band of 0..199 by 0..99 in an 800 x 600 client gives
// min(4, 6) = 4 for zooming in, so the whole band fits, and min(0.25, 0.167) = 0.167 for zooming
// out.
double zoomfactor(const rect& b, std::int32_t cw, std::int32_t ch, bool in) {
    const double w = b.right - b.left + 1, hgt = b.bottom - b.top + 1;
    return in ? std::min(cw / w, ch / hgt) : std::min(w / cw, hgt / ch);
}

// The commands that select or cover annotations are offered in mode_select only. The ids returned
// are the ones that command switches on.
std::vector<int> menucommands(std::int16_t mode) {
    if (mode == mode_select) return {cmd_zoom_in, cmd_zoom_out, cmd_copy, cmd_select_all, cmd_white_out, cmd_black_out};
    if (mode == mode_select_view) return {cmd_zoom_in, cmd_zoom_out, cmd_copy};
    return {};
}

unsigned menutext(int id) {
    switch (id) {
    case cmd_zoom_in: return 141;
    case cmd_zoom_out: return 142;
    case cmd_copy: return 143;
    case cmd_select_all: return 144;
    case cmd_white_out: return 145;
    case cmd_black_out: return 146;
    default: return 0;
    }
}

void mouse(toolhost& h, toolview& v, const mouseevent& e) {
    const std::uintptr_t view = static_cast<std::uintptr_t>(v.index);
    switch (e.message) {
    case ANN_WM_LBUTTONDOWN:
    case ANN_WM_LBUTTONDBLCLK:
        last = {e.x, e.y};
        h.focus(v);
        h.capture(v, true);
        // A view with no image still takes the focus, the capture and the press position, but
        // posts no notification.
        if (!hasimage(v)) return;
        leftpress(h, v, e);
        h.post(v, n_lbuttondown, view, packed(e.x, e.y));
        if (v.mode == mode_pick) {
            // The count is read after leftpress because the engine's handling of the press may
            // change the selection.
            h.post(v, n_selcount, view, hassession(v) ? h.numselected(v) : 0);
            h.focus(v);
        } else if (v.mode == mode_text && hassession(v)) {
            const std::int16_t p = h.currentprocess(v);
            // In text mode a count of 1 is reported only if the press left the engine editing
            // text, pressing a note or creating an object.
            if (p == ANN_PROCESS_TEXT_EDITING || p == ANN_PROCESS_NOTE_PRESSED || p == ANN_PROCESS_CREATING) {
                h.post(v, n_selcount, view, 1);
                h.focus(v);
            }
        }
        return;
    case ANN_WM_MOUSEMOVE:
        move(h, v, e);
        h.post(v, n_mousemove, view, packed(e.x, e.y));
        return;
    case ANN_WM_LBUTTONUP:
        h.capture(v, false);
        leftrelease(h, v, e);
        h.post(v, n_lbuttonup, view, packed(e.x, e.y));
        h.focus(v);
        return;
    case ANN_WM_RBUTTONDOWN:
    case 0x0206: {  // right double click
        int chosen = 0;
        // A result of 0 means no command was chosen. The menu is skipped unless the band is
        // finished, since its commands work on v.box.
        if (regionmode(v.mode) && h.bandfinished(v)) chosen = h.popup(v, menucommands(v.mode), e.x, e.y);
        h.post(v, n_rbuttondown, view, packed(e.x, e.y));
        last = {e.x, e.y};
        h.focus(v);
        h.capture(v, true);
        if (v.mode == mode_pick) {
            // The selection is dropped before the engine sees the press, so the count posted below
            // is taken after both steps.
            if (hassession(v)) h.unselectall(v);
            // The event is rebuilt so that a right double click reaches the engine as a plain
            // right press.
            engine(h, v, {ANN_WM_RBUTTONDOWN, e.keys, e.x, e.y});
            h.post(v, n_selcount, view, hassession(v) ? h.numselected(v) : 0);
            h.focus(v);
        }
        // The chosen command reaches the view after the press was handled.
        if (chosen) command(h, v, chosen);
        return;
    }
    case ANN_WM_RBUTTONUP:
        h.post(v, n_rbuttonup, view, packed(e.x, e.y));
        h.capture(v, false);
        if (v.mode == mode_pick) {
            engine(h, v, e);
            h.focus(v);
        }
        return;
    default: return;
    }
}

void command(toolhost& h, toolview& v, int id) {
    switch (id) {
    case cmd_zoom_in:
    case cmd_zoom_out: {
        const bool in = id == cmd_zoom_in;
        h.removeband(v);
        // Zooming in anchors on the band's top left corner, zooming out on the current scroll
        // origin. The box is read after removeband, here and in the commands below, so removeband
        // must leave v.box intact.
        const std::int32_t ax = in ? v.box.left : v.hscroll, ay = in ? v.box.top : v.vscroll;
        // The anchor has to be translated before the scale changes. Translating it back after the
        // zoom gives the scroll position that brings the same point to the client's top left
        // corner.
        const rect anchor = h.translate(v, {ax, ay, ax + 1, ay + 1}, 1);
        const double f = zoomfactor(v.box, v.clientwidth, v.clientheight, in);
        // The new scale is truncated: 50 times 0.167 gives 8.
        h.zoom(v, static_cast<int>(v.scale * f));
        const rect back = h.translate(v, anchor, 2);
        h.setscroll(v, back.left, back.top);
        return;
    }
    case cmd_copy: h.copyband(v); return;
    case cmd_select_all: {
        h.removeband(v);
        rect& b = v.box;
        // A band dragged up or to the left has its edges reversed. b refers to v.box itself, so
        // the view's own box stays ordered afterwards.
        if (b.top > b.bottom) std::swap(b.top, b.bottom);
        if (b.left > b.right) std::swap(b.left, b.right);
        h.selectregion(v, b);
        return;
    }
    case cmd_white_out:
    case cmd_black_out: {
        const std::uint32_t dc = h.dc(v);
        h.removeband(v);
        _ann_base_record_struct base{};
        _ann_rect_record_struct rec{};
        // The defaults must be loaded first, because the assignments below replace selected fields
        // and keep the rest.
        h.hilitedefault(v, base, rec);
        // Both commands add the same type of object; only the colour tells a black-out from a
        // white-out.
        base.type = ANN_TYPE_WHITEOUT;
        base.page = v.page;
        // The band is in view coordinates and the record takes translated ones, the same direction
        // as the zoom anchor.
        const rect r = h.translate(v, v.box, 1);
        base.left = r.left, base.top = r.top, base.right = r.right, base.bottom = r.bottom;
        base.opaque = 1;
        base.viewMode = 0;
        rec.filled = 1;
        const std::uint32_t colour = id == cmd_white_out ? 0x00FFFFFFu : 0u;
        // Only the low 24 bits change, so the top byte of the default survives: 0x12345678 becomes
        // 0x12FFFFFF for white and 0x12000000 for black.
        base.colour = (base.colour & 0xFF000000u) | colour;
        rec.fillColour = (rec.fillColour & 0xFF000000u) | colour;
        h.addrect(v, dc, base, rec);
        if (dc) h.releasedc(v, dc);
        return;
    }
    default: return;
    }
}

}  // namespace vad32qq::tools
