// The thumbnail grid without a display: its layout and hit test, pictures
// made through the kit's pipeline without disturbing the image, the pick by
// a click, scrolling and the view's calls over a view slot filled here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "finepages.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "viewmodel.h"
#include "viewproc.h"
#include "viewthumbs.h"

using namespace vad32qq;

namespace {

TEST(ThumbLayout, ColumnsRowsAndHits) {
    // 600 pixels: (600 - 12) / 140 = 4 columns; 10 pictures in 3 rows of 192.
    const thumbgrid g = thumblayout(10, 600);
    EXPECT_EQ(g.columns, 4);
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.width, 12 + 4 * 140);
    EXPECT_EQ(g.height, 12 + 3 * 192);
    const rect32 c = thumbcell(g, 6);  // row 1, column 2
    EXPECT_EQ(c.left, 12 + 2 * 140);
    EXPECT_EQ(c.top, 12 + 192);
    EXPECT_EQ(c.right - c.left, thumb_width);
    EXPECT_EQ(c.bottom - c.top, thumb_height);

    struct Case {
        int x, y, page;
    } cases[] = {
        {12, 12, 0},            {11, 12, -1},          {12 + 127, 12 + 163, 0}, {12 + 128, 12, -1},  // gap
        {12 + 140, 12, 1},      {12, 12 + 164, -1},    // the number strip
        {12, 12 + 192, 4},      {12 + 3 * 140, 12 + 2 * 192, -1},  // past the last page
        {12 + 140, 12 + 2 * 192, 9}, {12 + 4 * 140, 12, -1},       // beyond the columns
    };
    for (const Case& k : cases) EXPECT_EQ(thumbat(g, k.x, k.y), k.page) << k.x << "," << k.y;

    // A view narrower than one picture still has one column; no pages, no rows.
    EXPECT_EQ(thumblayout(3, 50).columns, 1);
    EXPECT_EQ(thumblayout(3, 50).rows, 3);
    EXPECT_EQ(thumblayout(0, 600).rows, 0);
    EXPECT_EQ(thumbat(thumblayout(0, 600), 20, 20), -1);
}

TEST(ThumbLayout, ScaleFitsTheBox) {
    EXPECT_EQ(thumbscale(1728, 2200), 7);  // 128 / 1728 and 164 / 2200, truncated
    EXPECT_EQ(thumbscale(2200, 1728), 5);  // turned
    EXPECT_EQ(thumbscale(10, 10), 1000);   // the kit's largest scale
    EXPECT_EQ(thumbscale(0, 0), 1000);
    EXPECT_EQ(thumbscale(100000, 100), 1);
}

// Three fine pages of 1728 x 2200; the second one black.
std::int16_t openthree(const ulvtest::Sandbox& box) {
    const std::string path = box.path("THREE.TIF");
    EXPECT_TRUE(faxtest::writewithlibtiff(path, viewtest::finepages(3, 1)));
    char name[QQ_NAME_BUFFER] = {};
    std::strncpy(name, path.c_str(), sizeof name - 1);
    return qq_AnnOpenFile(0, name, 1, 1);
}

struct note {
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    bool operator==(const note&) const = default;
};
std::vector<note> g_notes;

class Thumbs : public testing::Test {
protected:
    void SetUp() override {
        image = openthree(box);
        ASSERT_GE(image, 0) << qq_GetLastError();
        view& v = views()[0];
        v = view{};
        v.inuse = true;
        v.index = 0;
        v.window = 0;
        v.owner = 77;
        v.clientwidth = 600;
        v.clientheight = 300;
        g_notes.clear();
        setnotifysink([](std::uint32_t, std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
            g_notes.push_back({m, w, l});
        });
        ASSERT_EQ(qq_ViewSetScrollBars(0, 1, 1), 0);
        ASSERT_EQ(qq_ViewSetIdx(0, image, 0), 0);
        qq_ViewSetScrollPos(0, 100, 100);
    }
    void TearDown() override {
        setnotifysink(nullptr);
        for (auto& v : views()) v = view{};
        qq_AnnCloseFile(image, 0);
    }
    view& v() { return views()[0]; }
    // A left click at a client point.
    void click(int x, int y, int releasex = -1, int releasey = -1) {
        const auto at = [](int px, int py) { return static_cast<std::uint32_t>(py) << 16 | static_cast<std::uint16_t>(px); };
        onmouse(v(), WM_LBUTTONDOWN_, 1, at(x, y));
        onmouse(v(), WM_LBUTTONUP_, 0, at(releasex < 0 ? x : releasex, releasey < 0 ? y : releasey));
    }
    std::vector<note> take(std::uint32_t message) {
        std::vector<note> out;
        for (const note& n : g_notes)
            if (n.message == message) out.push_back(n);
        g_notes.clear();
        return out;
    }

    ulvtest::Sandbox box;
    std::int16_t image = -1;
};

TEST_F(Thumbs, TheGridReplacesThePageAndScrollsOnItsOwn) {
    ASSERT_EQ(qq_ViewSetThumbnailMode(0, 1), 0);
    EXPECT_EQ(qq_ViewGetThumbnailMode(0), 1);
    EXPECT_EQ(qq_ViewGetThumbnailIdx(0), image);
    std::int32_t x = -1, y = -1;
    qq_ViewGetScrollPos(0, &x, &y);
    EXPECT_EQ(x, 0) << "the grid starts at its top";
    EXPECT_EQ(y, 0);
    // 585 pixels beside the vertical bar: 4 columns, one row of 192 + 12.
    EXPECT_EQ(v().scaledwidth, 12 + 4 * 140);
    EXPECT_EQ(v().scaledheight, 12 + 192);
    EXPECT_TRUE(v().page.isNull());
    EXPECT_EQ(v().thumbs.size(), 3u);

    // Narrow: one column of three, taller than the view, scrolled by the bar.
    onsize(v(), 150, 300);
    EXPECT_EQ(v().scaledheight, 12 + 3 * 192);
    EXPECT_TRUE(v().vshown);
    qq_ViewSetScrollPos(0, 0, 10000);
    qq_ViewGetScrollPos(0, &x, &y);
    EXPECT_EQ(y, 12 + 3 * 192 - clienth(v()));

    // Option 4 shows the thumbnails of the image given.
    ASSERT_EQ(qq_ViewSetThumbnailMode(0, 0), 0);
    EXPECT_EQ(v().scaledheight, 2200) << "the page again";
    EXPECT_TRUE(v().thumbs.empty());
    ASSERT_EQ(qq_ViewSetIdx(0, image, 4), 0);
    EXPECT_EQ(qq_ViewGetThumbnailMode(0), 1);
    EXPECT_EQ(qq_ViewGetThumbnailIdx(0), image);
}

TEST_F(Thumbs, PicturesComeThroughThePipelineAndLeaveTheImageAsItWas) {
    qq_SetPage(image, 2);
    qq_SetScalingOptions(image, 50, 100);
    ASSERT_EQ(qq_ViewSetThumbnailMode(0, 1), 0);
    const QImage& white = thumbpicture(v(), 0);
    const QImage& black = thumbpicture(v(), 1);
    ASSERT_FALSE(white.isNull());
    ASSERT_FALSE(black.isNull());
    EXPECT_LE(white.width(), thumb_width);
    EXPECT_LE(white.height(), thumb_height);
    EXPECT_GE(white.width(), thumb_width - 10) << "about as wide as the box";
    EXPECT_EQ(qGray(white.pixel(white.width() / 2, white.height() / 2)), 255);
    EXPECT_EQ(qGray(black.pixel(black.width() / 2, black.height() / 2)), 0);
    EXPECT_TRUE(thumbpicture(v(), 3).isNull()) << "no such page";
    EXPECT_TRUE(thumbpicture(v(), -1).isNull());
    EXPECT_EQ(qq_GetScale(image), 50);
    EXPECT_EQ(qq_SetPage(image, 2), 2) << "the image's page is kept";

    // A reload starts the pictures afresh (rotation, enhancement may differ).
    qq_ViewReload(0);
    EXPECT_TRUE(v().thumbs[1].isNull());
    qq_SetRotation(image, 1);
    const QImage& turned = thumbpicture(v(), 1);
    EXPECT_LE(turned.width(), thumb_width);
    EXPECT_LE(turned.height(), thumb_height);
    EXPECT_GT(turned.width(), turned.height());
}

TEST_F(Thumbs, AClickOnAPicturePicksItsPage) {
    ASSERT_EQ(qq_ViewSetThumbnailMode(0, 1), 0);
    g_notes.clear();
    // A press on page 2 released over page 3, and a click in a gap: no pick.
    click(12 + 140 + 60, 80, 12 + 280 + 60, 80);
    click(12 + 130, 80);
    EXPECT_TRUE(take(QQN_THUMBPAGE).empty());
    EXPECT_EQ(qq_ViewGetThumbnailMode(0), 1);

    // Page 3 (0-based 2), while the grid is scrolled: the owner hears of the
    // click and of the page; the page becomes the image's.
    click(12 + 280 + 60, 80);
    EXPECT_EQ(take(QQN_THUMBPAGE), (std::vector<note>{{QQN_THUMBPAGE, 2, 0}}));
    EXPECT_EQ(qq_ViewGetThumbnailMode(0), 0);
    EXPECT_EQ(qq_SetPage(image, 0), 2);

    // The double click that follows the picking click does not reach the page.
    onmouse(v(), WM_LBUTTONDBLCLK_, 1, 80 << 16 | 100);
    onmouse(v(), WM_LBUTTONUP_, 0, 80 << 16 | 100);
    EXPECT_TRUE(take(QQN_LBUTTONDOWN).empty());
    onmouse(v(), WM_LBUTTONDOWN_, 1, 80 << 16 | 100);
    onmouse(v(), WM_LBUTTONUP_, 0, 80 << 16 | 100);
    EXPECT_EQ(take(QQN_LBUTTONDOWN).size(), 1u) << "the next press is the page's";

    // The engine's pick message does the same; outside the grid it does nothing.
    onthumbpick(v(), 1);
    EXPECT_TRUE(take(QQN_THUMBPAGE).empty());
    qq_ViewSetThumbnailMode(0, 1);
    onthumbpick(v(), 1);
    EXPECT_EQ(take(QQN_THUMBPAGE), (std::vector<note>{{QQN_THUMBPAGE, 1, 0}}));
}

TEST_F(Thumbs, ScrolledGridHitsInWindowCoordinates) {
    ASSERT_EQ(qq_ViewSetThumbnailMode(0, 1), 0);
    onsize(v(), 150, 300);  // one column
    qq_ViewSetScrollPos(0, 0, 192);
    g_notes.clear();
    click(60, 80);  // window y 272: the second picture
    EXPECT_EQ(take(QQN_THUMBPAGE), (std::vector<note>{{QQN_THUMBPAGE, 1, 0}}));
}

}  // namespace
