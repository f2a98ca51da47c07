// The view's mouse tools: the hand pan, the pick and note cursors, the
// messages each mode hands on, the click report, and the band's commands.
#include <gtest/gtest.h>

#include "fakeviewhost.h"

using namespace vad32qq::tools;

namespace {

// The parameters run message, point, keys, while the braces fill the struct as message, keys, x,
// y. Leaving keys out means no button is held, which matters for moves: the hand and text modes
// treat a move without a button differently from a drag.
mouseevent at(std::uint32_t message, int x, int y, std::uint32_t keys = 0) { return {message, keys, x, y}; }

}  // namespace

TEST(HandTool, PanStepAndScroll) {
    // The step equals the distance up to 14, is already larger at 15 (16), and reaches one and a
    // half times the distance at 100. Negative distances mirror positive ones, so a drag back
    // undoes a drag of the same length.
    const struct {
        int d, step;
    } steps[] = {{0, 0}, {1, 1}, {20, 22}, {-20, -22}, {14, 14}, {15, 16}, {100, 150}, {-100, -150}};
    for (const auto& s : steps) EXPECT_EQ(panstep(s.d), s.step) << s.d;

    const struct {
        int scroll, d, extent, client, out;
    } rows[] = {
        {100, 20, 1000, 600, 78},   // moves against the pointer
        {100, -20, 1000, 600, 122},
        {10, 20, 1000, 600, 0},     // not below 0
        {390, -20, 1000, 600, 400}, // not beyond extent - client
        {0, -20, 500, 600, 0},      // a page smaller than the view does not scroll
    };
    // The distance goes through the step first: 100 with a move of 20 gives 100 - 22 = 78. The
    // limits come after: 10 - 22 = -12 becomes 0, and 390 + 22 = 412 becomes 1000 - 600 = 400. For
    // the 500 page in a 600 view the upper limit would be -100, so the floor of 0 has to win.
    for (const auto& r : rows) EXPECT_EQ(panscroll(r.scroll, r.d, r.extent, r.client), r.out) << r.scroll << " " << r.d;
}

TEST(HandTool, DragGrabsPansAndLetsGo) {
    fakeviewhost h;
    toolview v = testview(mode_hand);
    v.hscroll = 100, v.vscroll = 50;
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 200, 200, ANN_MK_LBUTTON));
    // The grab shows the closed hand through a host call of its own and not through a cursor
    // number, hence the two separate checks.
    EXPECT_EQ(h.cursor, -1);
    EXPECT_TRUE(h.called("handcursor"));
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 220, 200, ANN_MK_LBUTTON));
    // The pointer moved 20 from the press, which steps to 22, and 100 - 22 = 78. The y did not
    // change, so the vertical scroll must stay at 50.
    EXPECT_EQ(v.hscroll, 78);
    EXPECT_EQ(v.vscroll, 50);
    // Without the button the hand does not pan.
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 260, 260));
    EXPECT_EQ(v.hscroll, 78);
    // The release pans once more from the last drag position, then restores the cursor.
    mouse(h, v, at(ANN_WM_LBUTTONUP, 210, 200));
    // The distance is taken from 220, the last move with the button down: 210 - 220 = -10, and 78
    // + 10 = 88. Had the move to 260 without the button shifted that position, the result would
    // differ.
    EXPECT_EQ(v.hscroll, 88);
    EXPECT_EQ(h.cursor, mode_hand);
    EXPECT_EQ(h.calls.back(), "focus");
}

TEST(PickTool, CursorTables) {
    const struct {
        int id, pick;
    } rows[] = {{0x2001, mode_size_nwse}, {0x2007, mode_size_nwse}, {0x2002, mode_size_nesw}, {0x2006, mode_size_nesw},
                {0x2003, mode_size_ns},   {0x2008, mode_size_ns},   {0x2004, mode_size_we},   {0x2005, mode_size_we},
                {0x200B, mode_pick},      {0x2000, mode_pick},      {0, mode_pick}};
    // Two ids share each size cursor, as with 0x2001 and 0x2007 on one diagonal. Ids without a
    // size cursor, 0 among them, fall back to the pick cursor.
    for (const auto& r : rows) EXPECT_EQ(hovercursor(static_cast<std::int16_t>(r.id)), r.pick) << std::hex << r.id;
    EXPECT_EQ(notecursor(0x200B), cursor_ibeam);
    // The same id gives a size cursor in the pick mode, but over a note in the text mode it gets
    // the plain text cursor.
    EXPECT_EQ(notecursor(0x2007), mode_text);
    EXPECT_EQ(notecursor(0), mode_text);
}

TEST(PickTool, HoverAfterTheEngineAndRightPressClearsFirst) {
    fakeviewhost h;
    toolview v = testview(mode_pick);
    h.over = 0x2007;
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 5, 5));
    // The whole list is compared, so order counts: the engine sees the move before the cursor is
    // set and the owner is told. The last number packs the point with y in the high word: 5 *
    // 65536 + 5 = 327685.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"engine 0x200", "cursor 17", "post 0x406 2 327685"}));

    h.calls.clear();
    h.selected = 1;
    mouse(h, v, at(ANN_WM_RBUTTONDOWN, 1, 2));
    // The old selection has to go before the engine handles the press, or the count sent with
    // 0x40b could include it. That count is read after the engine call and is 1 here because of
    // h.selected.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"post 0x409 2 131073", "focus", "capture", "unselectall",
                                                 "engine 0x204", "post 0x40b 2 1", "focus"}));
    h.calls.clear();
    mouse(h, v, at(ANN_WM_RBUTTONUP, 1, 2));
    EXPECT_EQ(h.calls, (std::vector<std::string>{"post 0x40a 2 131073", "release", "engine 0x205", "focus"}));
}

TEST(TextTool, IBeamOverANoteWhileTheButtonIsUp) {
    fakeviewhost h;
    toolview v = testview(mode_text);
    h.over = 0x200B;
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 5, 5));
    EXPECT_EQ(h.cursor, cursor_ibeam);
    EXPECT_FALSE(h.called("engine"));
    h.over = 0;
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 5, 5));
    EXPECT_EQ(h.cursor, mode_text);
    // A value no cursor uses shows that the drag below leaves the cursor alone and goes to the
    // engine instead.
    h.cursor = -100;
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 5, 5, ANN_MK_LBUTTON));
    EXPECT_EQ(h.cursor, -100);
    EXPECT_TRUE(h.called("engine 0x200"));

    // A press that enters a note reports one selected object.
    h.calls.clear();
    h.process = ANN_PROCESS_NOTE_PRESSED;
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 5, 5));
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x407 2 327685", "0x40b 2 1"}));
    h.calls.clear();
    h.process = ANN_PROCESS_IDLE;
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 5, 5));
    // The same press with the engine idle sends no 0x40b, so that message depends on the engine's
    // state after the press and not on the press itself.
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x407 2 327685"}));
}

TEST(NoTool, ClickReports) {
    fakeviewhost h;
    toolview v = testview(mode_none);
    // Empty paper: the press is posted, nothing else, the engine is not involved.
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 3, 4));
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x407 2 262147"}));
    EXPECT_FALSE(h.called("engine"));
    h.calls.clear();
    h.over = 0x2000, h.object = 4242;
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 3, 4));
    mouse(h, v, at(ANN_WM_LBUTTONDBLCLK, 3, 4));
    // With an object under the pointer, its handle is posted ahead of the plain press message. The
    // double click has its own object message, 0x6ef, but is followed by the same 0x407 as a
    // single press.
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x6ee 2 4242", "0x407 2 262147", "0x6ef 2 4242", "0x407 2 262147"}));
    EXPECT_FALSE(h.called("engine"));
    // The pointer position is recorded even though the engine took no part in the press.
    EXPECT_EQ(lastpointer().x, 3);
}

TEST(Routing, WhatEachModeHandsToTheEngine) {
    const struct {
        std::int16_t mode;
        bool move, press, release;
    } rows[] = {
        {mode_pick, true, true, true}, {6, true, true, true},   {7, true, true, true},   {11, true, true, true},
        {14, true, true, true},        {15, true, true, true},  {16, true, true, true},  {mode_click, false, true, false},
        {2, false, false, false},      {4, false, false, false}, {10, false, false, false}, {13, false, false, false},
        {17, false, false, false},     {20, false, false, false}, {mode_none, false, false, false},
    };
    for (const auto& r : rows) {
        // A fresh host per row is needed because the recorded calls pile up, and a call from an
        // earlier mode would satisfy the checks.
        fakeviewhost h;
        toolview v = testview(r.mode);
        // The button is held because a text mode move without it sets the cursor and never reaches
        // the engine.
        mouse(h, v, at(ANN_WM_MOUSEMOVE, 1, 1, ANN_MK_LBUTTON));
        EXPECT_EQ(h.called("engine 0x200"), r.move) << r.mode;
        mouse(h, v, at(ANN_WM_LBUTTONDOWN, 1, 1));
        EXPECT_EQ(h.called("engine 0x201"), r.press) << r.mode;
        mouse(h, v, at(ANN_WM_LBUTTONUP, 1, 1));
        EXPECT_EQ(h.called("engine 0x202"), r.release) << r.mode;
        // Notifications are posted in every mode.
        EXPECT_EQ(h.posted().size(), r.mode == mode_pick ? 4u : 3u) << r.mode;
    }
}

TEST(Routing, NoImageOrNoSession) {
    fakeviewhost h;
    toolview v = testview(mode_pick);
    v.image = -1, v.session = -1;
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 1, 1));
    // Without an image the press still takes focus and capture, but nothing is posted.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"focus", "capture"}));
    // An image without a session: the engine is skipped, the notifications are not.
    v.image = 0;
    h.calls.clear();
    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 1, 1));
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 1, 1));
    EXPECT_FALSE(h.called("engine"));
    EXPECT_EQ(h.posted(), (std::vector<std::string>{"0x407 2 65537", "0x40b 2 0", "0x406 2 65537"}));
}

TEST(SelectionMenu, ItemsByMode) {
    const struct {
        std::int16_t mode;
        std::vector<int> items;
    } rows[] = {
        {mode_select, {1724, 1725, 1726, 1728, 1729, 1730}},
        {mode_select_view, {1724, 1725, 1726}},
        {mode_pick, {}},
        {mode_none, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(menucommands(r.mode), r.items) << r.mode;
    const struct {
        int id;
        unsigned text;
    } texts[] = {{1724, 141}, {1725, 142}, {1726, 143}, {1728, 144}, {1729, 145}, {1730, 146}, {1727, 0}};
    // The gap at 1727 shifts the numbering: 1726 - 143 is 1583, but 1728 - 144 is 1584. A text
    // can't be had by subtracting one constant, and the missing id gives 0.
    for (const auto& t : texts) EXPECT_EQ(menutext(t.id), t.text) << t.id;
}

TEST(SelectionMenu, OnlyOnAFinishedBandAndPostedAfterItCloses) {
    fakeviewhost h;
    toolview v = testview(mode_select);
    mouse(h, v, at(ANN_WM_RBUTTONDOWN, 1, 1));
    EXPECT_FALSE(h.called("popup"));

    mouse(h, v, at(ANN_WM_LBUTTONDOWN, 10, 10));
    EXPECT_EQ(h.calls[h.calls.size() - 3], "drawmode 10");
    mouse(h, v, at(ANN_WM_MOUSEMOVE, 50, 40, ANN_MK_LBUTTON));
    mouse(h, v, at(ANN_WM_LBUTTONUP, 50, 40));
    EXPECT_TRUE(h.called("updateband 50 40"));
    EXPECT_TRUE(h.called("finishband 50 40"));

    h.calls.clear();
    // The fake popup returns this id as the user's choice, so it must be set before the press.
    h.chosen = cmd_copy;
    mouse(h, v, at(ANN_WM_RBUTTONDOWN, 20, 20));
    EXPECT_EQ(h.offered.size(), 6u);
    // The command comes last, after the press has been posted and focus and capture are taken.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"popup", "post 0x409 2 1310740", "focus", "capture", "copyband"}));

    v.mode = mode_select_view;
    mouse(h, v, at(ANN_WM_RBUTTONDOWN, 20, 20));
    // The popup opens a second time, so copying leaves the band in place.
    EXPECT_EQ(h.offered.size(), 3u);
}

TEST(BandCommands, ZoomInAndOut) {
    // A 100 x 50 band in a 600 x 400 client area at scale 100.
    const struct {
        int id, scale;
        std::int32_t scrollx, scrolly;
    } rows[] = {
        {cmd_zoom_in, 600, 590, 290},  // the band's corner lands 10 pixels inside
        {cmd_zoom_out, 12, -10, -10},
    };
    for (const auto& r : rows) {
        fakeviewhost h;
        toolview v = testview(mode_select);
        v.scale = 100;
        v.box = {100, 50, 199, 99};
        h.band = true;
        // Box edges are inclusive, so 100 to 199 is 100 wide. Zooming in takes the smaller of 600
        // / 100 = 6 and 400 / 50 = 8, giving scale 600 and a scroll of 100 * 6 - 10 = 590. Zooming
        // out takes the smaller inverse, 50 / 400 = 0.125, and 12.5 is cut to 12. Unlike a pan,
        // this scroll may be negative.
        command(h, v, r.id);
        EXPECT_FALSE(h.band);
        EXPECT_TRUE(h.called(fakeviewhost::str("zoom ", r.scale))) << r.id;
        EXPECT_EQ(v.hscroll, r.scrollx) << r.id;
        EXPECT_EQ(v.vscroll, r.scrolly) << r.id;
    }
    EXPECT_DOUBLE_EQ(zoomfactor({0, 0, 99, 49}, 600, 400, true), 6.0);
    EXPECT_DOUBLE_EQ(zoomfactor({0, 0, 99, 49}, 600, 400, false), 0.125);
}

TEST(BandCommands, SelectAllNormalisesTheBox) {
    fakeviewhost h;
    toolview v = testview(mode_select);
    v.box = {200, 150, 100, 50};
    h.band = true;
    command(h, v, cmd_select_all);
    // The band was dragged up and to the left, so its corners are swapped before the engine gets
    // the region. The band is taken down first.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"removeband", "selectregion 100 50 200 150"}));
}

TEST(BandCommands, WhiteOutAndBlackOut) {
    const struct {
        int id;
        std::uint32_t colour;
    } rows[] = {{cmd_white_out, 0x00FFFFFFu}, {cmd_black_out, 0u}};
    for (const auto& r : rows) {
        fakeviewhost h;
        h.hilite.size = 32;
        h.hilite.width = 3;
        h.hilite.dwRop = ANN_SRCAND;
        h.hilite.fillColour = 0x0000FFFF;
        toolview v = testview(mode_select);
        v.page = 4;
        v.scale = 50;
        v.box = {10, 20, 60, 80};
        h.band = true;
        command(h, v, r.id);
        ASSERT_TRUE(h.called("addrect")) << r.id;
        EXPECT_FALSE(h.band);
        EXPECT_EQ(h.lastbase.type, ANN_TYPE_WHITEOUT);
        EXPECT_EQ(h.lastbase.page, 4);
        // The band is in view pixels and the object in image pixels, so at scale 50 the
        // coordinates double: 10 becomes 20 and 80 becomes 160.
        EXPECT_EQ(h.lastbase.left, 20);
        EXPECT_EQ(h.lastbase.bottom, 160);
        EXPECT_EQ(h.lastbase.opaque, 1);
        EXPECT_EQ(h.lastbase.colour, r.colour);
        // Width and raster operation come from the highlight defaults, but the fill colour is
        // replaced by the command's. Both commands add the same object type and differ in colour
        // alone.
        EXPECT_EQ(h.lastrect.fillColour, r.colour);
        EXPECT_EQ(h.lastrect.filled, 1);
        EXPECT_EQ(h.lastrect.width, 3);
        EXPECT_EQ(h.lastrect.dwRop, ANN_SRCAND);
        EXPECT_EQ(v.mode, mode_select);
        EXPECT_TRUE(h.posted().empty());
    }
}
