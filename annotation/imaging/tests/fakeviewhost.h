// A view host for the tools' tests: records what the tools ask of the kit,
// the widget and the engine as lines of text, and answers from settable
// values. The engine's translation is the identity shifted by a scroll-free
// offset, so that boxes stay readable.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "viewtools.h"

namespace vad32qq::tools {

// Stands in for the host behind the tools: a logged call appends one line to `calls`, in call
// order, and queries answer from the public fields, which a test may set beforehand. Calls that
// change the view write the toolview passed in (scale, mode, scroll, outline), so a tool that
// reads it back sees the effect. Added objects are not stored as objects; their records are copied
// into the `last` fields. testview gives a view to pass in, and its scale must not be zero when
// translate is called with direction 1.
struct fakeviewhost : toolhost {
    std::vector<std::string> calls;
    bool band = false;             // a finished band
    int chosen = 0;                // the selection menu's answer
    std::vector<int> offered;      // what the last menu offered
    std::int16_t over = 0;         // cursor id under the pointer
    std::uint32_t object = 0;      // the object under the pointer
    std::int16_t selected = 0;
    std::int16_t process = 0;
    // Stays at -100 until setcursor is called, which tells no call at all from a call with cursor
    // 0.
    int cursor = -100;
    _ann_base_record_struct lastbase{};
    _ann_rect_record_struct lastrect{};
    _ann_bmp_record_struct lastbmp{};
    _ann_post_record_struct lastpost{};
    std::string lasttext;
    _ann_rect_record_struct hilite{};
    int snapstep = 0;  // snap to multiples of this (0 off)

    void log(const std::string& s) { calls.push_back(s); }
    template <typename... T>
    static std::string str(const T&... parts) {
        // The stream is local to the call, so a std::hex among the parts cannot change how a later
        // line is written.
        std::ostringstream o;
        ((o << parts), ...);
        return o.str();
    }
    // Just the posted notifications, as "0x407 view lparam".
    std::vector<std::string> posted() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind("post ", 0) == 0) out.push_back(c.substr(5));
        return out;
    }
    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    void post(const toolview& v, std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
        // std::dec is needed after the message number, or the two parameters would be written in
        // hex as well. Message 0x407 with 2 and 15 gives "post 0x407 2 15".
        log(str("post 0x", std::hex, m, std::dec, " ", w, " ", l));
    }
    void zoom(toolview& v, int scale) override {
        log(str("zoom ", scale));
        v.scale = static_cast<std::uint16_t>(scale);
    }
    void focus(const toolview&) override { log("focus"); }
    void capture(const toolview&, bool on) override { log(on ? "capture" : "release"); }
    void setcursor(const toolview&, int c) override {
        cursor = c;
        log(str("cursor ", c));
    }
    void handcursor(const toolview&) override { log("handcursor"); }
    std::uint32_t dc(const toolview&) override { return 77; }
    void releasedc(const toolview&, std::uint32_t) override {}
    void startband(toolview& v, int x, int y) override { log(str("startband ", x, " ", y)); }
    void updateband(toolview&, int x, int y) override { log(str("updateband ", x, " ", y)); }
    void finishband(toolview&, int x, int y) override {
        // The band counts as finished from here until removeband; startband and updateband leave
        // the flag alone. A test can also set it directly to skip the drag.
        band = true;
        log(str("finishband ", x, " ", y));
    }
    bool bandfinished(const toolview&) override { return band; }
    void removeband(toolview&) override {
        band = false;
        log("removeband");
    }
    void copyband(toolview&) override { log("copyband"); }
    void setscroll(toolview& v, std::int32_t x, std::int32_t y) override {
        v.hscroll = x, v.vscroll = y;
        log(str("scroll ", x, " ", y));
    }
    void drawoutline(toolview& v) override {
        // Each call flips the flag, so a second call leaves it as it was before the first. Both
        // calls log alike, with the box as it is at that moment; a box moved between them shows in
        // the two lines.
        v.outline = !v.outline;
        log(str("outline ", v.box.left, " ", v.box.top, " ", v.box.right, " ", v.box.bottom));
    }
    void setmode(toolview& v, std::int16_t m) override {
        v.mode = m;
        log(str("mode ", m));
    }
    int popup(const toolview&, const std::vector<int>& commands, int, int) override {
        // Keeps the commands so that a test can check what was offered. The answer is `chosen`
        // even when the menu did not offer it.
        offered = commands;
        log("popup");
        return chosen;
    }
    void selectregion(toolview&, const rect& r) override {
        log(str("selectregion ", r.left, " ", r.top, " ", r.right, " ", r.bottom));
    }
    void unselectall(toolview&) override { log("unselectall"); }
    void snap(toolview&, std::int32_t& x, std::int32_t& y) override {
        // Rounds toward zero to a multiple of the step: with step 8, 21 becomes 16 and -5 becomes
        // 0. Step 0 must be skipped, since the remainder would divide by it.
        if (snapstep) x -= x % snapstep, y -= y % snapstep;
    }
    void hilitedefault(toolview&, _ann_base_record_struct& base, _ann_rect_record_struct& rec) override {
        base = {};
        base.type = ANN_TYPE_HILITE;
        base.colour = 0x0000FFFF;
        rec = hilite;
    }
    std::int16_t handleevent(const toolview&, std::uint32_t, std::uint32_t m, std::uint32_t, std::uint32_t) override {
        log(str("engine 0x", std::hex, m));
        return 0;
    }
    std::int16_t cursorover(const toolview&, int, int, std::uint32_t* o) override {
        // The object is optional: a null pointer asks for the cursor id alone.
        if (o) *o = object;
        return over;
    }
    void enterdrawmode(const toolview&, std::uint32_t, std::uint16_t tool) override { log(str("drawmode ", tool)); }
    std::int16_t numselected(const toolview&) override { return selected; }
    std::int16_t currentprocess(const toolview&) override { return process; }
    // Window to image halves coordinates at scale 50, image to window grows
    // by 10 on each side as the engine does.
    rect translate(const toolview& v, const rect& r, std::int16_t d) override {
        // At scale 50 a window x of 100 gives image 200. The division is by the view's scale, and
        // integer division drops the fraction.
        if (d == 1) return {r.left * 100 / v.scale, r.top * 100 / v.scale, r.right * 100 / v.scale, r.bottom * 100 / v.scale};
        // At scale 50 an image box from 200 to 400 becomes 90 to 210: halved to 100 and 200, then
        // 10 wider on each side. Translating there and back therefore does not return the same
        // box.
        return {r.left * v.scale / 100 - 10, r.top * v.scale / 100 - 10, r.right * v.scale / 100 + 10,
                r.bottom * v.scale / 100 + 10};
    }
    std::uint32_t addrect(const toolview&, std::uint32_t, const _ann_base_record_struct& b,
                          const _ann_rect_record_struct& r) override {
        // lastbase is shared by the three add calls, so the logged line tells which of them filled
        // it last. The 1 returned is the same for every addition.
        lastbase = b, lastrect = r;
        log("addrect");
        return 1;
    }
    std::uint32_t addbmp(const toolview&, std::uint32_t, const _ann_base_record_struct& b,
                         const _ann_bmp_record_struct& r) override {
        lastbase = b, lastbmp = r;
        log("addbmp");
        return 1;
    }
    std::uint32_t addpost(const toolview&, std::uint32_t, const _ann_base_record_struct& b,
                          const _ann_post_record_struct& r, const std::string& t) override {
        lastbase = b, lastpost = r, lasttext = t;
        log("addpost");
        return 1;
    }
    void bmpdefault(const toolview&, _ann_base_record_struct& b, _ann_bmp_record_struct& r) override {
        b = {};
        b.type = ANN_TYPE_BITMAP;
        r = {};
        r.size = 364;
        r.rotation = 45;
    }
    void postdefault(const toolview&, _ann_base_record_struct& b, _ann_post_record_struct& r) override {
        b = {};
        b.type = ANN_TYPE_POSTIT;
        b.colour = 0xAA000000;
        // Clearing the record first leaves the members not set below at zero, whatever the caller
        // passed in.
        r = {};
        r.size = 108;
        r.Just = 9;
        r.fillColour = 0x00123456;
        r.font.lfHeight = 12;
        std::snprintf(r.font.lfFaceName, sizeof r.font.lfFaceName, "%s", "Arial");
    }
};

// A view showing an annotated image: 600 x 400 client, a 1000 x 1400 page.
inline toolview testview(std::int16_t mode) {
    // Index, window and session have different values, so mixing up the index and the window shows
    // in a test. The page exceeds the client area by 400 across and 1000 down, which leaves room
    // to scroll both ways. The scale keeps toolview's own default.
    toolview v;
    v.index = 2;
    v.window = 9;
    v.image = 0;
    v.session = 0;
    v.mode = mode;
    v.clientwidth = 600, v.clientheight = 400;
    v.scaledwidth = 1000, v.scaledheight = 1400;
    return v;
}

}  // namespace vad32qq::tools
