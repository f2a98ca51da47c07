// Library item placement: the drop box a view keeps, the dotted outline of
// the item's printed size that follows the pointer, and the release that adds
// the stamp (a bitmap object) or the template field (a note).
#include <algorithm>
#include <cstring>

#include "qqlibs/dropbox.h"
#include "viewtools.h"

namespace vad32qq::tools {

namespace {

// Carries a library item from the stored block to one added annotation. setdropbox copies the
// block into the view, placemove and placepress size and move its outline, and placerelease adds
// the object and empties the block. They share the view's dropbox, box, outline and placing, and a
// release counts only after a press. The box includes the scroll offset and stays in view scale
// until placerelease has the host translate it.
bool stampmode(const toolview& v) { return v.mode == mode_stamp; }

// The item as the mode reads it, false when the view holds none.
bool item(const toolview& v, drop_box_props& out) {
    if (v.dropbox.empty()) return false;
    // Clears the whole struct first, so what readDropBox leaves unset reads as zero.
    std::memset(&out, 0, sizeof out);
    return qqlibs::readDropBox(v.dropbox.data(), v.dropbox.size(), out);
}

// The printed size: the stamp's fields at 260/262, the field's at 264/266.
void printedsize(const toolview& v, const drop_box_props& p, std::uint16_t& w, std::uint16_t& hgt) {
    if (stampmode(v)) {
        w = p.stamp.width, hgt = p.stamp.height;
    } else {
        w = p.field.width, hgt = p.field.height;
    }
}

// An item that cannot be read gives an empty rectangle at the point, not an error. Otherwise the
// size is added as a double and the sum is truncated: left 10 with width 20.4 ends at 30.
rect sizedbox(const toolview& v, std::int32_t left, std::int32_t top) {
    drop_box_props p;
    if (!item(v, p)) return {left, top, left, top};
    std::uint16_t w = 0, hgt = 0;
    printedsize(v, p, w, hgt);
    return {left, top, static_cast<std::int32_t>(left + itemwidth(v, w)),
            static_cast<std::int32_t>(top + itemheight(v, hgt))};
}

void erase(toolhost& h, toolview& v) {
    if (v.outline) h.drawoutline(v);
}

// Moves the box's top-left corner to the scrolled, snapped point.
void moveto(toolview& v, std::int32_t x, std::int32_t y) {
    // The size must be taken before the corners are overwritten. With hscroll 100, x 20 and a box
    // 50 wide, the box runs from 120 to 170.
    const std::int32_t w = v.box.right - v.box.left, hgt = v.box.bottom - v.box.top;
    v.box.left = v.hscroll + x;
    v.box.top = v.vscroll + y;
    v.box.right = v.box.left + w;
    v.box.bottom = v.box.top + hgt;
}

// A zero-terminated text of a fixed field into another, cut to fit.
void copytext(char* to, std::size_t room, const char* from, std::size_t fromroom) {
    // The source field may lack a terminator, so strnlen bounds the read. Cutting to room - 1
    // leaves the last byte for the zero.
    const std::string t = cut(std::string(from, strnlen(from, fromroom)), room - 1);
    std::memcpy(to, t.data(), t.size());
    to[t.size()] = 0;
}

bool knownrotation(std::uint16_t r) { return r == 0 || r == 90 || r == 180 || r == 270; }

}  // namespace

// The first two bytes of a block state its size, and just the stamp and field sizes are accepted.
// Null or another size gives 0. setdropbox copies as many bytes as this returns, so the block must
// really be that long.
std::size_t dropboxsize(const void* block) {
    if (!block) return 0;
    std::int16_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (size == static_cast<std::int16_t>(qqlibs::kDropBoxStampSize)) return qqlibs::kDropBoxStampSize;
    if (size == static_cast<std::int16_t>(qqlibs::kDropBoxFieldSize)) return qqlibs::kDropBoxFieldSize;
    return 0;
}

// A refused block leaves the view untouched. An accepted one is copied and resets any placement
// under way.
bool setdropbox(toolview& v, const void* block) {
    const std::size_t size = dropboxsize(block);
    if (!size) return false;
    const auto* p = static_cast<const std::uint8_t*>(block);
    v.dropbox.assign(p, p + size);
    v.box = {};
    v.outline = false;
    v.placing = false;
    return true;
}

// At scale 100 a width unit is a hundredth of an inch: width 250 with hdpi 0 (taken as 204) gives
// 100 * 250 * 204 * 0.0001 = 510.
double itemwidth(const toolview& v, std::uint16_t width) {
    const double dpi = v.hdpi ? v.hdpi : 204;
    return static_cast<double>(v.scale) * width * dpi * 0.0001;
}

double itemheight(const toolview& v, std::uint16_t height) {
    // vpercent corrects a known resolution, so 98 dpi at 200 counts as 196. The fallback 196 is
    // used uncorrected.
    const double dpi = v.vdpi ? static_cast<std::int32_t>(v.vdpi) * v.vpercent / 100 : 196;
    return static_cast<double>(v.vscale) * height * dpi * 0.0001;
}

rect itembox(const toolview& v, std::int32_t left, std::int32_t top) { return sizedbox(v, left, top); }

// Edges are inclusive, hence the + 1 and - 1. On a page 100 wide, a box from 90 to 139 moves to 50
// to 99 and keeps its size. One larger than the page starts at 0 and still runs past the far edge.
rect keeponpage(const rect& box, std::int32_t pw, std::int32_t ph) {
    rect b = box;
    const std::int32_t w = b.right - b.left + 1, hgt = b.bottom - b.top + 1;
    if (b.top < 0) {
        b.bottom -= b.top;
        b.top = 0;
    }
    if (b.left < 0) {
        b.right -= b.left;
        b.left = 0;
    }
    if (b.bottom >= ph) {
        b.top = std::max<std::int32_t>(0, ph - 1 - (hgt - 1));
        b.bottom = b.top + hgt - 1;
    }
    if (b.right >= pw) {
        b.left = std::max<std::int32_t>(0, pw - 1 - (w - 1));
        b.right = b.left + w - 1;
    }
    return b;
}

// Only 'F' depends on the kind of field: 7 for a bitmap, 3 for text. Unknown letters give 0.
std::uint16_t justification(std::int16_t letter, bool bitmap) {
    switch (letter) {
    case 'C': return 1;
    case 'R': return 2;
    case 'F': return bitmap ? 7 : 3;
    case 'N': return 4;
    case 'W': return 5;
    case 'H': return 6;
    case 'S': return 8;
    default: return 0;
    }
}

void placemove(toolhost& h, toolview& v, int x, int y, bool leftdown) {
    if (v.dropbox.empty()) return;
    std::int32_t sx = x, sy = y;
    if (!leftdown) {
        h.snap(v, sx, sy);
        if (v.outline) {
            // Takes the shown outline away, so it must run while the box still holds the old
            // position.
            h.drawoutline(v);
            moveto(v, sx, sy);
        } else {
            v.box = sizedbox(v, v.hscroll + sx, v.vscroll + sy);
        }
        h.drawoutline(v);
        return;
    }
    // With the button down the box is only moved, never created; placepress has to have sized it.
    if (v.box.zero()) return;
    h.snap(v, sx, sy);
    erase(h, v);
    moveto(v, sx, sy);
    h.drawoutline(v);
}

void placepress(toolhost& h, toolview& v, int x, int y) {
    if (v.dropbox.empty()) return;
    erase(h, v);
    std::int32_t sx = x, sy = y;
    h.snap(v, sx, sy);
    // Sized afresh from the item, so a press works without an earlier move.
    v.box = sizedbox(v, v.hscroll + sx, v.vscroll + sy);
    h.drawoutline(v);
    v.placing = true;
}

void placerelease(toolhost& h, toolview& v) {
    drop_box_props p;
    // A release that does not count keeps the block, so the item can still be placed.
    if (!v.placing || v.box.zero() || !item(v, p)) return;
    erase(h, v);

    _ann_base_record_struct base{};
    const rect onpage = keeponpage(v.box, v.scaledwidth, v.scaledheight);
    const std::uint32_t dc = h.dc(v);
    // Runs after the host has filled in the defaults, so that these cannot overwrite the rectangle
    // and page.
    auto place = [&](auto&& add) {
        const rect r = h.translate(v, onpage, 1);
        base.left = r.left, base.top = r.top, base.right = r.right, base.bottom = r.bottom;
        base.page = v.page;
        add();
    };
    if (stampmode(v)) {
        _ann_bmp_record_struct rec{};
        h.bmpdefault(v, base, rec);
        place([&] {
            // Any other rotation keeps the default record's value.
            if (knownrotation(v.rotation)) rec.rotation = static_cast<std::int16_t>(v.rotation);
            copytext(rec.reference, sizeof rec.reference, p.stamp.path, sizeof p.stamp.path);
            std::memset(rec.extra, 0, sizeof rec.extra);
            copytext(reinterpret_cast<char*>(rec.extra), sizeof rec.extra, p.stamp.description,
                     sizeof p.stamp.description);
            h.addbmp(v, dc, base, rec);
        });
    } else {
        _ann_post_record_struct rec{};
        h.postdefault(v, base, rec);
        place([&] {
            const bool bitmap = p.field.bitmap != 0;
            if (knownrotation(v.rotation)) rec.rotation = static_cast<std::int16_t>(v.rotation);
            // Replaces the low 24 bits with mid grey and keeps the top byte.
            base.colour = (base.colour & 0xFF000000u) | 0x007F7F7Fu;
            rec.fillColour = (rec.fillColour & 0xFF000000u) | 0x0000FFFFu;  // blue 255, green 255, red 0
            rec.Just = justification(p.field.justification, bitmap);
            std::memset(&base.field, 0, sizeof base.field);
            copytext(base.field.name, sizeof base.field.name, p.field.name, sizeof p.field.name);
            base.field.number = p.field.number;
            base.field.kind = bitmap ? 5 : 3;
            if (!bitmap) {
                rec.font.lfHeight = p.field.pointSize;
                copytext(rec.font.lfFaceName, sizeof rec.font.lfFaceName, p.field.faceName, sizeof p.field.faceName);
            }
            h.addpost(v, dc, base, rec, bitmap ? p.field.bitmapText : p.field.text);
        });
    }
    if (dc) h.releasedc(v, dc);
    // The item is used up by one placement. The mode changes only here, because stampmode above
    // still had to tell a stamp from a field.
    v.box = {};
    v.dropbox.clear();
    h.setmode(v, mode_pick);
    h.post(v, n_selcount, static_cast<std::uintptr_t>(v.index), 1);
    v.outline = false;
    v.placing = false;
}

bool idletoggle(const toolview& v, bool captured, bool pointerinside) {
    return v.mode == mode_stamp && v.outline && !captured && !pointerinside;
}

}  // namespace vad32qq::tools
