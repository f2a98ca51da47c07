// Library item placement: the outline's size, its path under the pointer,
// the box kept on the page, and the stamp or field the release adds.
#include <gtest/gtest.h>

#include <cstring>

#include "fakeviewhost.h"
#include "qqlibs/dropbox.h"

using namespace vad32qq::tools;

namespace {

// Starts with room for 816 bytes, the larger of the two blocks, and shrinks to the count
// writeDropBox returns, so a stamp comes out as 344 bytes.
std::vector<std::uint8_t> bytes(const drop_box_props& p) {
    std::vector<std::uint8_t> out(816);
    out.resize(qqlibs::writeDropBox(p, out.data(), out.size()));
    return out;
}

std::vector<std::uint8_t> stamp(std::uint16_t w, std::uint16_t h) {
    drop_box_props p{};
    p.stamp.size = 344, p.stamp.kind = 1, p.stamp.width = w, p.stamp.height = h;
    std::strcpy(p.stamp.path, "/lib/LETT0001.STP");
    std::strcpy(p.stamp.description, "Approved");
    return bytes(p);
}

// The two texts differ so that a test can tell which of them the bitmap flag picked. The name can
// be passed in because one test needs names longer than the added field can store.
std::vector<std::uint8_t> field(std::int16_t letter, bool bitmap, const char* name = "Company") {
    drop_box_props p{};
    p.field.size = 816, p.field.kind = 2, p.field.bitmap = bitmap, p.field.number = 3;
    std::snprintf(p.field.name, sizeof p.field.name, "%s", name);
    p.field.width = 100, p.field.height = 50;
    std::strcpy(p.field.text, "text shown");
    std::strcpy(p.field.bitmapText, "bitmap shown");
    p.field.justification = letter;
    p.field.pointSize = 14;
    std::strcpy(p.field.faceName, "Courier");
    return bytes(p);
}

toolview holding(std::int16_t mode, const std::vector<std::uint8_t>& block) {
    toolview v = testview(mode);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function that returns
    // a view cannot do.
    EXPECT_TRUE(setdropbox(v, block.data()));
    return v;
}

}  // namespace

// An edge is size x dpi / 100 x scale / 100, so sizes count in hundredths of an inch. In the first
// row 200 x 204 / 100 = 408, at 50 percent 204. At 33 percent 204 gives 67.32 and 196 gives 64.68,
// cut to 67 and 64. The vertical percentage multiplies the vertical resolution, and vscale applies
// to the height alone.
TEST(Placement, ItemSizeInWindowPixels) {
    const struct {
        std::uint16_t scale, vscale;
        std::int16_t hdpi, vdpi, vpercent;
        std::uint16_t w, h;
        std::int32_t right, bottom;  // of a box at 0, 0
    } rows[] = {
        {50, 50, 204, 196, 100, 200, 100, 204, 98},
        {50, 50, 0, 0, 100, 200, 100, 204, 98},     // unknown resolutions: 204 and 196
        {100, 100, 200, 100, 200, 100, 100, 200, 200},  // the format's vertical percentage
        {100, 200, 300, 300, 100, 100, 100, 300, 600},  // stretch 200
        {33, 33, 204, 196, 100, 100, 100, 67, 64},      // truncated edges
        {100, 100, 204, 98, 150, 100, 100, 204, 147},   // 98 x 150 / 100
    };
    for (const auto& r : rows) {
        toolview v = holding(mode_stamp, stamp(r.w, r.h));
        v.scale = r.scale, v.vscale = r.vscale, v.hdpi = r.hdpi, v.vdpi = r.vdpi, v.vpercent = r.vpercent;
        const rect b = itembox(v, 0, 0);
        EXPECT_EQ(b.right, r.right) << r.scale << " " << r.hdpi;
        EXPECT_EQ(b.bottom, r.bottom) << r.scale << " " << r.vdpi;
    }
    // Template fields take their size from their own fields.
    toolview v = holding(mode_coverpg, field('C', false));
    v.scale = v.vscale = 100, v.hdpi = 200, v.vdpi = 200;
    // The field is 100 x 50, at 200 dpi 200 x 100 pixels. The far edges are the point plus the
    // size: 10 + 200 and 20 + 100.
    EXPECT_EQ(itembox(v, 10, 20).right, 210);
    EXPECT_EQ(itembox(v, 10, 20).bottom, 120);
}

TEST(Placement, DropBoxBlocks) {
    toolview v = testview(mode_stamp);
    v.box = {1, 2, 3, 4}, v.outline = true, v.placing = true;
    // Taking a new item also ends a placement under way: the box is zeroed and both flags drop, so
    // no outline of the former item's size is carried over.
    EXPECT_TRUE(setdropbox(v, stamp(10, 10).data()));
    EXPECT_EQ(v.dropbox.size(), 344u);
    EXPECT_TRUE(v.box.zero());
    EXPECT_FALSE(v.outline || v.placing);
    EXPECT_TRUE(setdropbox(v, field('C', false).data()));
    EXPECT_EQ(v.dropbox.size(), 816u);
    // A size word that names neither kind is refused and the item kept.
    const std::uint8_t bad[4] = {10, 0, 1, 0};
    // Both arrays are only four bytes long, so the size word has to be judged before the rest of a
    // block is read. 0xFFFF is -1 as a signed word and 65535 as an unsigned one, and neither is
    // 344 or 816.
    const std::uint8_t negative[4] = {0xFF, 0xFF, 1, 0};
    EXPECT_FALSE(setdropbox(v, bad));
    EXPECT_FALSE(setdropbox(v, negative));
    EXPECT_FALSE(setdropbox(v, nullptr));
    EXPECT_EQ(v.dropbox.size(), 816u);
}

TEST(Placement, KeptOnThePage) {
    // Page 1000 x 1400; the box keeps its size.
    const struct {
        rect in, out;
    } rows[] = {
        {{100, 100, 299, 199}, {100, 100, 299, 199}},    // inside
        {{830, 100, 1029, 199}, {800, 100, 999, 199}},   // 30 over the right edge
        {{100, -40, 299, 59}, {100, 0, 299, 99}},        // above the top
        {{-5, 1350, 194, 1449}, {0, 1300, 199, 1399}},   // left and bottom
        {{800, 100, 1000, 199}, {799, 100, 999, 199}},   // right edge at the page width
        {{-10, 0, 1189, 99}, {0, 0, 1199, 99}},          // wider than the page: left at 0
    };
    for (const auto& r : rows) {
        // The last pixel counts as part of the box, so the furthest right edge is 999 and the
        // furthest bottom edge 1399. A box from 800 to 1000 therefore moves one pixel left, and
        // one from 1350 to 1449 moves 50 up. When the box is wider than the page the left edge
        // wins and the right one stays outside, at 1199.
        const rect b = keeponpage(r.in, 1000, 1400);
        EXPECT_EQ(b.left, r.out.left) << r.in.left;
        EXPECT_EQ(b.top, r.out.top) << r.in.top;
        EXPECT_EQ(b.right, r.out.right) << r.in.left;
        EXPECT_EQ(b.bottom, r.out.bottom) << r.in.top;
    }
}

// Only F depends on the kind of field, 3 for text and 7 for a bitmap. Letters outside the table,
// lower case included, give 0.
TEST(Placement, Letters) {
    const struct {
        char letter;
        std::uint16_t text, bitmap;
    } rows[] = {{'C', 1, 1}, {'R', 2, 2}, {'F', 3, 7}, {'N', 4, 4}, {'W', 5, 5},
                {'H', 6, 6}, {'S', 8, 8}, {'Q', 0, 0}, {'c', 0, 0}, {0, 0, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(justification(r.letter, false), r.text) << r.letter;
        EXPECT_EQ(justification(r.letter, true), r.bitmap) << r.letter;
    }
}

TEST(Placement, OutlineFollowsThePointer) {
    fakeviewhost h;
    h.snapstep = 10;
    toolview v = holding(mode_stamp, stamp(100, 100));
    v.scale = v.vscale = 100, v.hdpi = v.vdpi = 100;
    v.hscroll = 5, v.vscroll = 7;
    placemove(h, v, 33, 44, false);  // first move: sized at the snapped point
    placemove(h, v, 51, 62, false);  // erase, move, draw
    // The pointer is snapped first and the scroll offset added after: 33 and 44 become 30 and 40,
    // then 35 and 47. Drawing the same rectangle twice removes it, which is why the first one
    // appears again before the new one; after three calls one outline is left showing.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"outline 35 47 135 147", "outline 35 47 135 147",
                                                 "outline 55 67 155 167"}));
    EXPECT_TRUE(v.outline);
    // The idle routine takes it away only outside the view and without the capture.
    EXPECT_TRUE(idletoggle(v, false, false));
    EXPECT_FALSE(idletoggle(v, true, false));
    EXPECT_FALSE(idletoggle(v, false, true));
    toolview t = v;
    t.mode = mode_coverpg;
    // The same arguments that answer true in stamp mode answer false for a template field, so its
    // outline stays.
    EXPECT_FALSE(idletoggle(t, false, false));
    // With the outline taken off there is nothing to erase, so the next move makes one call
    // instead of two.
    h.drawoutline(v);  // what the idle message does
    h.calls.clear();
    placemove(h, v, 12, 12, false);  // starts again from the item size
    EXPECT_EQ(h.calls, (std::vector<std::string>{"outline 15 17 115 117"}));
}

TEST(Placement, StampPressAndRelease) {
    fakeviewhost h;
    toolview v = holding(mode_stamp, stamp(100, 50));
    v.scale = v.vscale = 100, v.hdpi = v.vdpi = 200;
    v.page = 2, v.rotation = 90;
    placemove(h, v, 10, 10, false);
    mouse(h, v, {ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 900, 20});
    EXPECT_TRUE(v.placing);
    // The press brings the box from 10, 10 to the pointer but does not yet keep it on the page.
    // The stamp is 100 x 200 / 100 = 200 pixels wide, so it reaches 1100.
    EXPECT_EQ(v.box.left, 900);
    EXPECT_EQ(v.box.right, 1100);  // 100 over the page's right edge
    h.calls.clear();
    mouse(h, v, {ANN_WM_LBUTTONUP, 0, 900, 20});
    ASSERT_TRUE(h.called("addbmp"));
    // The release moves the box 101 pixels left, which puts its right edge on 999 and keeps the
    // width of 200.
    EXPECT_EQ(h.lastbase.left, 799);
    EXPECT_EQ(h.lastbase.right, 999);
    EXPECT_EQ(h.lastbase.top, 20);
    EXPECT_EQ(h.lastbase.bottom, 120);
    EXPECT_EQ(h.lastbase.page, 2);
    EXPECT_EQ(h.lastbmp.rotation, 90);
    EXPECT_STREQ(h.lastbmp.reference, "/lib/LETT0001.STP");
    EXPECT_STREQ(reinterpret_cast<const char*>(h.lastbmp.extra), "Approved");
    EXPECT_EQ(v.mode, mode_pick);
    EXPECT_TRUE(v.dropbox.empty());
    EXPECT_TRUE(v.box.zero());
    EXPECT_FALSE(v.outline || v.placing);
    // 1311620 is 20 x 65536 + 900, the release point with y in the high word and x in the low one.
    // It is the pointer's position, not the corner of the moved box at 799.
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x40b 2 1", "0x408 2 1311620"}));

    // A second click places nothing.
    h.calls.clear();
    // The release went back to mode_pick, so stamp mode is set again by hand. What stops this
    // click is the emptied drop box, not the mode.
    v.mode = mode_stamp;
    mouse(h, v, {ANN_WM_LBUTTONDOWN, ANN_MK_LBUTTON, 50, 50});
    mouse(h, v, {ANN_WM_LBUTTONUP, 0, 50, 50});
    EXPECT_FALSE(h.called("addbmp"));
    EXPECT_FALSE(h.called("outline"));
}

TEST(Placement, TemplateFields) {
    const struct {
        char letter;
        bool bitmap;
        std::uint16_t just, kind;
        const char* text;
    } rows[] = {
        {'R', false, 2, 3, "text shown"},
        {'Q', false, 0, 3, "text shown"},
        {'F', true, 7, 5, "bitmap shown"},
    };
    for (const auto& r : rows) {
        fakeviewhost h;
        toolview v = holding(mode_coverpg, field(r.letter, r.bitmap));
        v.scale = v.vscale = 100;
        v.rotation = 45;  // not a right angle: the default's stays
        // No move comes before, so a press alone has to be enough to start a placement.
        placepress(h, v, 10, 10);
        placerelease(h, v);
        ASSERT_TRUE(h.called("addpost")) << r.letter;
        // A letter without a code, such as Q, does not stop the field from being added; it is
        // stored with 0.
        EXPECT_EQ(h.lastpost.Just, r.just) << r.letter;
        EXPECT_EQ(h.lastbase.field.kind, r.kind);
        EXPECT_EQ(h.lastbase.field.number, 3);
        EXPECT_STREQ(h.lastbase.field.name, "Company");
        EXPECT_EQ(h.lasttext, r.text);
        EXPECT_EQ(h.lastbase.colour, 0xAA7F7F7Fu);   // grey frame
        EXPECT_EQ(h.lastpost.fillColour, 0x0000FFFFu);  // cyan: blue 255, green 255, red 0
        EXPECT_EQ(h.lastpost.rotation, 0);
        // A bitmap field ignores its own 14 point Courier and gets Arial at 12.
        EXPECT_EQ(h.lastpost.font.lfHeight, r.bitmap ? 12 : 14);
        EXPECT_STREQ(h.lastpost.font.lfFaceName, r.bitmap ? "Arial" : "Courier");
        EXPECT_EQ(v.mode, mode_pick);
    }
    // A long name is cut to 31 bytes in the field data, never inside a character.
    const struct {
        std::string name, stored;
    } names[] = {
        {std::string(40, 'n'), std::string(31, 'n')},
        {std::string(30, 'n') + "\xC3\xA9", std::string(30, 'n')},
    };
    // In the second name the two-byte character fills bytes 31 and 32. A plain cut at 31 would
    // keep half of it, so the whole character goes and 30 bytes remain.
    for (const auto& n : names) {
        fakeviewhost h;
        toolview v = holding(mode_coverpg, field('C', false, n.name.c_str()));
        placepress(h, v, 0, 0);
        placerelease(h, v);
        EXPECT_EQ(std::string(h.lastbase.field.name), n.stored);
    }
}

TEST(Placement, NothingWithoutItemOrPress) {
    fakeviewhost h;
    toolview v = testview(mode_stamp);
    placemove(h, v, 10, 10, false);
    placepress(h, v, 10, 10);
    placerelease(h, v);
    // With an empty drop box not even an outline is drawn, whichever step is called.
    EXPECT_TRUE(h.calls.empty());
    v = holding(mode_stamp, stamp(10, 10));
    placemove(h, v, 10, 10, false);
    placerelease(h, v);  // no press
    EXPECT_FALSE(h.called("addbmp"));
    // A release without a press must also leave the mode alone, so that the item can still be
    // placed.
    EXPECT_EQ(v.mode, mode_stamp);
}
