// Note font metrics and the template reader's height search.
#include <gtest/gtest.h>

#include "notefont.h"

using vad32qq::muldiv;
using vad32qq::notefont;
using vad32qq::notemetrics;

TEST(NoteFont, MulDivRoundsHalfAwayFromZero) {
    const struct {
        int a, b, c, want;
    } rows[] = {{10, 204, 72, 28}, {-10, 204, 72, -28}, {3, 1, 2, 2}, {-3, 1, 2, -2}, {5, 7, 0, -1}, {12, 72, 204, 4}};
    for (const auto& r : rows) EXPECT_EQ(muldiv(r.a, r.b, r.c), r.want) << r.a << "*" << r.b << "/" << r.c;
}

namespace {
// A font whose ascent plus internal leading is 0.9 of the height, in steps.
bool linear(const notefont& f, notemetrics& m) {
    const int h = f.height < 0 ? -f.height : f.height;
    m.ascent = h * 8 / 10;
    m.internalleading = h / 10;
    m.descent = h / 5;
    m.height = m.ascent + m.descent;
    return true;
}
}  // namespace

TEST(NoteFont, HeightSearchFindsTheExactHeightOrStops) {
    notefont f;
    notemetrics m;
    // 90 = 0.8 x 100 + 0.1 x 100 (or of 101, truncated): found exactly.
    const int exact = vad32qq::fitheight(f, 90, m, linear);
    EXPECT_TRUE(exact == -100 || exact == -101) << exact;
    EXPECT_EQ(m.ascent + m.internalleading, 90);
    // A target beyond the largest font ends the search at the edge of the range.
    const int h = vad32qq::fitheight(f, 5000, m, linear);
    EXPECT_LE(h, -498);
    // No target: the search ends near 0 without looping.
    EXPECT_GE(vad32qq::fitheight(f, 0, m, linear), -1);
}

TEST(NoteFont, WrittenHeightIsFoundAgainForTheRealFace) {
    // The writer stores ascent plus internal leading of the note font at 204
    // dpi; the reader searches the height back: the point size survives.
    for (int points : {8, 10, 12, 14, 18, 24, 36}) {
        notefont f;
        f.face = "Liberation Sans";
        f.height = -muldiv(points, 204, 72);
        notemetrics written;
        ASSERT_TRUE(vad32qq::measure(f, written)) << "no font file for " << f.face;
        notemetrics found;
        const int mid = vad32qq::fitheight(f, written.ascent + written.internalleading, found);
        EXPECT_EQ(found.ascent + found.internalleading, written.ascent + written.internalleading) << points;
        EXPECT_EQ(-muldiv(mid, 72, 204), points) << points;
        EXPECT_EQ(found.ascent, written.ascent) << points;
    }
}
