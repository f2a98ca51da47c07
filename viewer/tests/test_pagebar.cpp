#include <gtest/gtest.h>

#include <vector>

#include "viewer/pagebar.h"

using namespace viewer;

namespace {
// The pages of a fill's page buttons, with 0 for the shift buttons' places.
std::vector<int> pagesOf(const PageBarFill& f) {
    std::vector<int> out;
    for (const auto& b : f.buttons) out.push_back(b.page);
    return out;
}
std::vector<int> range(int first, int last, bool shifts) {
    std::vector<int> out;
    if (shifts) out.push_back(0);
    for (int p = first; p <= last; ++p) out.push_back(p);
    if (shifts) out.push_back(0);
    return out;
}
}  // namespace

TEST(PageBar, FillsByBlocksOfTenKeptFull) {
    struct Case {
        int count, first, shift;
        int expectedFirst;
        bool shifts;
    } cases[] = {
        {25, 1, 0, 1, true},     // 32801, pages 1..10, 32802
        {25, 1, 10, 11, true},   // forward once
        {25, 11, 10, 16, true},  // forward again: capped at 25 - 9
        {25, 16, 10, 16, true},  // no further
        {25, 16, -10, 1, true},  // back from the cap to the block of 6
        {25, 1, -10, 1, true},   // not below 1
        {7, 1, 0, 1, false},     // seven page buttons, no shift buttons
        {7, 5, 10, 1, false},
        {10, 1, 0, 1, false},
        {11, 1, 10, 2, true},
        {30, 17, 0, 11, true},   // into its block
        {1, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        const PageBarFill f = fillPageBar(c.count, c.first, c.shift);
        EXPECT_EQ(f.first, c.expectedFirst) << c.count << " " << c.first << " " << c.shift;
        const int n = c.count < 10 ? c.count : 10;
        EXPECT_EQ(pagesOf(f), range(f.first, f.first + n - 1, c.shifts)) << c.count << " " << c.first;
    }
}

// The bar shows the first page the fill rule gave as it is, also one that
// is no block start (the last full bar of 25 pages).
TEST(PageBar, ButtonsOfAFirstPageAsGiven) {
    struct Case {
        int count, first, expectedFirst;
        bool shifts;
    } cases[] = {
        {25, 16, 16, true},
        {25, 11, 11, true},
        {25, 20, 16, true},  // never past a full bar
        {25, 0, 1, true},
        {7, 3, 1, false},
    };
    for (const auto& c : cases) {
        const PageBarFill f = pageBarButtons(c.count, c.first);
        EXPECT_EQ(f.first, c.expectedFirst) << c.count << " " << c.first;
        const int n = c.count < 10 ? c.count : 10;
        EXPECT_EQ(pagesOf(f), range(c.expectedFirst, c.expectedFirst + n - 1, c.shifts)) << c.count << " " << c.first;
    }
}

TEST(PageBar, ButtonsCarryCommandsAndImagesWrappingAfterAHundred) {
    const PageBarFill f = fillPageBar(25, 1, 0);
    ASSERT_EQ(f.buttons.size(), 12u);
    EXPECT_EQ(f.buttons.front().command, pagebar::kBack);
    EXPECT_EQ(f.buttons.front().image, 100);
    EXPECT_EQ(f.buttons.back().command, pagebar::kForward);
    EXPECT_EQ(f.buttons.back().image, 101);
    EXPECT_EQ(f.buttons[1].command, 32803);  // page 1
    EXPECT_EQ(f.buttons[1].image, 0);
    const PageBarFill high = fillPageBar(150, 101, 0);
    EXPECT_EQ(high.buttons[1].page, 101);
    EXPECT_EQ(high.buttons[1].command, 32803);
    EXPECT_EQ(high.buttons[1].image, 0);
}

TEST(PageBar, PageCommandsFindTheirPageOnTheBar) {
    EXPECT_EQ(pageOfCommand(32803, 30, 1), 1);
    EXPECT_EQ(pageOfCommand(32812, 30, 1), 10);
    EXPECT_EQ(pageOfCommand(32803 + 14, 30, 11), 15);
    // Beyond a hundred pages the wrapped command means the page on the bar.
    EXPECT_EQ(pageOfCommand(32803, 150, 101), 101);
    EXPECT_EQ(pageOfCommand(32803 + 4, 150, 101), 105);
    // A command off the bar: command - 32802.
    EXPECT_EQ(pageOfCommand(32850, 150, 101), 48);
    EXPECT_EQ(pageOfCommand(32801, 30, 1), 0);
    EXPECT_EQ(pageOfCommand(32903, 30, 1), 0);
}

TEST(PageBar, MovesOnlyWhenThePageLeavesIt) {
    struct Case {
        int count, first, page, expected;
    } cases[] = {
        {30, 1, 10, 1},    // go to page 10 of 30: pages 1..10
        {30, 1, 11, 11},   // page 11: 11..20
        {30, 11, 10, 1},   // previous from 11
        {30, 11, 20, 11},
        {30, 1, 30, 21},
        {25, 16, 15, 11},  // before a capped bar: the block of 15
        {25, 1, 25, 16},
        {7, 1, 7, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageBarFirstFor(c.count, c.first, c.page), c.expected) << c.count << " " << c.first << " " << c.page;
    EXPECT_FALSE(canShiftBack(1));
    EXPECT_TRUE(canShiftBack(11));
    EXPECT_TRUE(canShiftForward(25, 11));  // 25 >= 21
    EXPECT_FALSE(canShiftForward(25, 16));
}
