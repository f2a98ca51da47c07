// The page display class: loading by number, sizes, the two scaling rules,
// drawing into a 1-bit image and the data it hands out.
#include <gtest/gtest.h>

#include "faxfiles.h"
#include "faxtiff/tiffpage.h"
#include "sandbox.h"

using faxtest::Line;
using faxtest::Page;

namespace {

class TiffPage : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::string file;

    void SetUp() override {
        // Page 1: normal resolution, 1100 lines, a black line on line 501.
        // Page 2: fine, 40 lines, a one-pixel-high black line on line 21.
        Page normal{1728, 1100, 98, std::vector<Line>(1100, faxtest::whiteline())};
        normal.lines[501] = faxtest::blackruns({{0, 1728}});
        Page fine{1728, 40, 196, std::vector<Line>(40, faxtest::whiteline())};
        fine.lines[21] = faxtest::blackruns({{100, 900}});
        file = box.path("pages.tif");
        ASSERT_TRUE(faxtest::writewithlibtiff(file, {normal, fine}));
    }
};

bool black(const faxbitmap_s& b, int x, int y) { return !(b.bits[std::size_t(y) * b.stride + x / 8] & (0x80 >> (x % 8))); }

TEST_F(TiffPage, LoadsByNumber) {
    tiffpage_c p;
    EXPECT_EQ(p.load(file.c_str(), 0), 0);
    EXPECT_EQ(p.load(file.c_str(), 3), 0);
    EXPECT_EQ(p.getwidth(), 0);
    EXPECT_EQ(p.getdata(0), nullptr);
    EXPECT_EQ(p.load(box.path("missing.tif").c_str(), 1), 0);
    EXPECT_EQ(p.load(nullptr, 1), 0);

    ASSERT_EQ(p.load(file.c_str(), 1), 1);
    EXPECT_EQ(p.getwidth(), 1728);
    EXPECT_EQ(p.getheight(), 2200);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.getdata(1)), 477360u);
    const auto* bits = static_cast<const unsigned char*>(p.getdata(0));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[1002 * 216], 0x00);  // line 501 doubled
    EXPECT_EQ(bits[1003 * 216], 0x00);
    EXPECT_EQ(bits[1004 * 216], 0xFF);
    const auto* pagebitmap = static_cast<const faxbitmap_s*>(p.getdata(2));
    ASSERT_NE(pagebitmap, nullptr);
    EXPECT_EQ(pagebitmap->height, 2200);
    EXPECT_EQ(p.getdata(3), nullptr);
    EXPECT_EQ(p.getdata(9), nullptr);

    ASSERT_EQ(p.load(file.c_str(), 2), 1);
    EXPECT_EQ(p.getheight(), 40);
    p.unload();
    EXPECT_EQ(p.getheight(), 0);
}

TEST_F(TiffPage, PrescaleFitAndDisplay) {
    tiffpage_c p;
    ASSERT_EQ(p.load(file.c_str(), 1), 1);
    std::vector<unsigned char> screen(108 * 1200, 0xFF);
    faxbitmap_s target{864, 1200, 108, screen.data()};
    EXPECT_EQ(p.display(&target, 0, 0), 0);  // not scaled yet
    int percent = 0;
    ASSERT_EQ(p.prescale_fit(&target, 0, 0, 864, 10000, &percent, 1), 1);
    EXPECT_EQ(percent, 50);
    const auto* scaled = static_cast<const faxbitmap_s*>(p.getdata(3));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 864);
    EXPECT_EQ(scaled->height, 1100);
    EXPECT_EQ(p.display(&target, 0, 0, 1), 0);
    EXPECT_EQ(screen[501 * 108], 0xFF);
    ASSERT_NE(p.display(&target, 0, 10), 0);
    EXPECT_TRUE(black(target, 0, 511));
    EXPECT_FALSE(black(target, 0, 512));
    // Flag 4: the page at full size, clipped to the target.
    std::vector<unsigned char> full(216 * 2200, 0xFF);
    faxbitmap_s big{1728, 2200, 216, full.data()};
    ASSERT_NE(p.display(&big, 0, 0, 4), 0);
    EXPECT_TRUE(black(big, 1727, 1003));
    EXPECT_FALSE(black(big, 1727, 1004));
}

TEST_F(TiffPage, BlackOnWhiteKeepsThinLinesNearestMayNot) {
    tiffpage_c p;
    ASSERT_EQ(p.load(file.c_str(), 2), 1);
    // Halving takes lines 0, 2, 4, ... by the nearest rule: line 21 is lost.
    ASSERT_EQ(p.prescale(nullptr, 50, 0), 1);
    const auto* nearest = static_cast<const faxbitmap_s*>(p.getdata(3));
    ASSERT_EQ(nearest->height, 20);
    bool any = false;
    for (int y = 0; y < nearest->height; ++y) any = any || black(*nearest, 200, y);
    EXPECT_FALSE(any);
    ASSERT_EQ(p.prescale(nullptr, 50, 1), 1);
    const auto* kept = static_cast<const faxbitmap_s*>(p.getdata(3));
    EXPECT_TRUE(black(*kept, 200, 10));
    EXPECT_FALSE(black(*kept, 460, 10));
    EXPECT_EQ(p.prescale(nullptr, 0, 1), 0);
}

// One object loading pages in any order (onward from the page it read
// last, back, past the end, another file between, the file rewritten)
// gives each page as a fresh object loads it.
TEST_F(TiffPage, PagesInAnyOrderAreThoseOfAFreshLoad) {
    std::vector<Page> pages;
    for (int p = 0; p < 4; ++p) {
        Page page{1728, 30 + p, p % 2 ? 98 : 196, std::vector<Line>(30 + p, faxtest::whiteline())};
        page.lines[p + 2] = faxtest::blackruns({{10 * p, 10 * p + 500}});
        pages.push_back(page);
    }
    const std::string four = box.path("four.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(four, pages));
    auto bytes = [](tiffpage_c& p) {
        const auto* b = static_cast<const faxbitmap_s*>(p.getdata(2));
        return b ? std::vector<unsigned char>(b->bits, b->bits + std::size_t(b->stride) * b->height)
                 : std::vector<unsigned char>();
    };
    tiffpage_c reused;
    const struct {
        std::string path;
        unsigned long page;
        bool loads;
    } steps[] = {{four, 1, true},  {four, 2, true}, {four, 4, true}, {four, 3, true}, {four, 5, false},
                 {four, 4, true},  {file, 2, true}, {four, 2, true}, {four, 2, true}, {four, 0, false}};
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + ": page " + std::to_string(step.page));
        tiffpage_c fresh;
        ASSERT_EQ(reused.load(step.path.c_str(), step.page), step.loads ? 1 : 0);
        EXPECT_EQ(fresh.load(step.path.c_str(), step.page), step.loads ? 1 : 0);
        EXPECT_EQ(reused.getheight(), fresh.getheight());
        EXPECT_TRUE(bytes(reused) == bytes(fresh));
    }
    // The file rewritten under the same name: its own pages, not the old ones.
    ASSERT_EQ(reused.load(four.c_str(), 2), 1);
    ASSERT_TRUE(faxtest::writewithlibtiff(four, {pages[3], pages[0], pages[2]}));
    tiffpage_c fresh;
    ASSERT_EQ(reused.load(four.c_str(), 3), 1);
    ASSERT_EQ(fresh.load(four.c_str(), 3), 1);
    EXPECT_EQ(reused.getheight(), fresh.getheight());
    EXPECT_TRUE(bytes(reused) == bytes(fresh));
}

}  // namespace
