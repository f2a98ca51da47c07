// The scroll and size arithmetic of a view.
#include <gtest/gtest.h>

#include "viewscroll.h"

using namespace vad32qq;

// Pins the integer arithmetic behind scrolling with plain numbers, so no window or image is
// needed. The line and page steps come first, then the rule that turns a scroll request and such
// steps into a new position, then the size stored for a view with its bars.
TEST(ViewScroll, StepsOfABar) {
    // A twentieth of the range: 1000 / 20 = 50.
    EXPECT_EQ(linestep(0, 1000), 50);
    EXPECT_EQ(linestep(0, 10), 0) << "raised to 1 by the position rule";
    EXPECT_EQ(linestep(0, 39), 1) << "truncated";
    // Half the extent, truncated: 401 / 2 gives 200.
    EXPECT_EQ(pagestep(401), 200);
}

TEST(ViewScroll, PositionRule) {
    struct Case {
        // The rows fill these by position and all are int, so swapping two would still compile but
        // change what every row means.
        int request, position, min, max, line, page, thumb, expected;
    } cases[] = {
        {SB_LINEDOWN_, 100, 0, 1000, 50, 200, 0, 150},
        {SB_LINEUP_, 100, 0, 1000, 50, 200, 0, 50},
        {SB_LINEDOWN_, 5, 0, 10, 0, 200, 0, 6},     // a line step of 0 moves by 1
        {SB_PAGEDOWN_, 100, 0, 1000, 50, 200, 0, 300},
        {SB_PAGEUP_, 100, 0, 1000, 50, 4, 0, 90},   // a page step below 10 moves by 10
        {SB_PAGEUP_, 100, 0, 1000, 50, 200, 0, 0},  // clamped at the start
        {SB_PAGEDOWN_, 900, 0, 1000, 50, 200, 0, 1000},
        {SB_THUMBTRACK_, 100, 0, 1000, 50, 200, 640, 640},
        {SB_THUMBPOSITION_, 100, 0, 1000, 50, 200, 2000, 1000},
        {SB_TOP_, 300, 0, 1000, 50, 200, 0, 0},
        {SB_BOTTOM_, 300, 0, 1000, 50, 200, 0, 1000},
        {SB_ENDSCROLL_, 300, 0, 1000, 50, 200, 0, 300},
        {SB_LINEDOWN_, 0, 0, 0, 0, 0, 0, 0},        // no range: nowhere to go
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollrule(c.request, c.position, c.min, c.max, c.line, c.page, c.thumb), c.expected)
            << "request " << c.request << " from " << c.position;
}

// A vertical bar adds 15 to the width, a horizontal one 15 to the height; both turn 500 x 400 into
// 515 x 415.
TEST(ViewScroll, StoredSizeCountsTheBarsShown) {
    struct Case {
        bool vertical, horizontal;
        int width, height;
    } cases[] = {{false, false, 500, 400}, {true, false, 515, 400}, {false, true, 500, 415}, {true, true, 515, 415}};
    for (const Case& c : cases) {
        const windowsize s = storedsize(500, 400, c.vertical, c.horizontal);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}
