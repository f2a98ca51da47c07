/*
 * Checks how a menu manager numbers the images of toolbar resources and how it writes key names
 * into menu texts. The first test loads several bars into one manager in a fixed order, since the
 * first accepted bar sets the image size and later image numbers depend on the strips before them.
 * The second test reads its accelerators before it asks for any text.
 */
#include <gtest/gtest.h>

#include "viewer/coolmenu.h"

namespace res = ulvhlps::res;

namespace {

res::resourcemodule module() {
    res::resourcemodule m;
    // Command 0 takes no place in the image strip, so 100, 101 and 102 get images 0, 1 and 2.
    m.toolbars[128] = {16, 16, {100, 0, 101, 102}};
    m.bitmaps[128] = {"a.png", "a.png"};
    m.toolbars[129] = {16, 16, {101, 103}};  // 101 again: the first image stays
    m.bitmaps[129] = {"b.png", "b.png"};
    m.toolbars[130] = {16, 15, {104}};       // another size
    m.bitmaps[130] = {"c.png", "c.png"};
    m.toolbars[131] = {16, 16, {105}};       // no bitmap
    return m;
}

}  // namespace

TEST(CoolMenuImages, FirstBarFixesSizeFirstImageWins) {
    viewer::CCoolMenuManager menu;
    auto m = module();
    EXPECT_TRUE(menu.AddToolbarImages(m, 128));
    EXPECT_TRUE(menu.AddToolbarImages(m, 129));
    EXPECT_FALSE(menu.AddToolbarImages(m, 130));
    EXPECT_FALSE(menu.AddToolbarImages(m, 131));
    EXPECT_FALSE(menu.AddToolbarImages(m, 999));
    EXPECT_EQ(menu.imageWidth(), 16);
    EXPECT_EQ(menu.imageHeight(), 16);
    EXPECT_EQ(menu.imageOf(100), 0);
    EXPECT_EQ(menu.imageOf(101), 1);
    EXPECT_EQ(menu.imageOf(102), 2);
    // 103 is the second image of the second strip, not shifted by the repeated 101.
    EXPECT_EQ(menu.imageOf(103), 4);
    EXPECT_EQ(menu.sourceOf(4).toolbar, 129);
    EXPECT_EQ(menu.sourceOf(4).position, 1);
    EXPECT_EQ(menu.imageOf(104), -1);
    EXPECT_EQ(menu.imageOf(0), -1);

    // Reloading must keep the numbers already given out.
    menu.ReloadImages(m);
    EXPECT_EQ(menu.imageOf(103), 4);
    menu.Reset();
    EXPECT_EQ(menu.imageOf(100), -1);
    EXPECT_TRUE(menu.AddToolbarImages(m, 130));  // after a reset any size starts again
}

TEST(CoolMenuAccelerators, Texts) {
    viewer::CCoolMenuManager menu;
    using A = res::accelerator;
    // Command 1 has two keys; the later entry is shown first, so Alt+B ends the text.
    menu.ReadAccelerators({
        A{res::accel_virtkey | res::accel_alt, 'B', 1},
        A{res::accel_virtkey, 0x2E, 2},
        A{res::accel_virtkey | res::accel_control | res::accel_shift, 'A', 1},
        A{res::accel_virtkey | res::accel_control, 0x74, 3},
    });
    struct Case {
        std::u16string text;
        std::uint16_t command;
        std::u16string shown;
        bool found;
    } cases[] = {
        {u"&Select", 1, u"&Select\tCtrl+Shift+A, Alt+B", true},
        {u"&Delete\tDel", 2, u"&Delete\tDel", true},
        {u"&Refresh", 3, u"&Refresh\tCtrl+F5", true},
        {u"&Old\tCtrl+O", 4, u"&Old", false},  // a tab text without an accelerator is cut
        {u"\tLeading", 4, u"\tLeading", false},
    };
    // A tab at position 0 has no label before it, so that text stays whole.
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(menu.AccelText(c.text, c.command, &found), c.shown);
        EXPECT_EQ(found, c.found);
    }
}
