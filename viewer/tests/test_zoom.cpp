/*
 * Checks the zoom and rotation arithmetic with plain calls: stepping, conversion to the kit's
 * scale or fit, reading typed text, and adding turns. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "viewer/zoom.h"

using namespace viewer;

TEST(ZoomSteps, InAndOutFromPercentagesAndFits) {
    // A fit of 60 at factor 2.0 counts as 30 percent, so in gives 40 and out gives 25. Values
    // beyond the steps land on the nearest end: 1000 out gives 400, 1 in gives 5.
    struct Case {
        int zoom;
        bool in;
        int kitScale;
        double factor;
        int expected;
    } cases[] = {
        {100, true, 0, 1.0, 110},  {100, false, 0, 1.0, 90},   {5, false, 0, 1.0, 5},
        {400, true, 0, 1.0, 400},  {200, true, 0, 1.0, 250},   {75, true, 0, 1.0, 80},
        {75, false, 0, 1.0, 70},   {1000, false, 0, 1.0, 400}, {1, true, 0, 1.0, 5},
        // From a fit the percentage is the kit's scale over the width factor.
        {zoom::kFitPage, true, 60, 2.0, 40}, {zoom::kFitPage, false, 60, 2.0, 25},
        {zoom::kActualSize, true, 100, 1.0, 110},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoomStep(c.zoom, c.in, c.kitScale, c.factor), c.expected)
            << c.zoom << (c.in ? " in" : " out") << " scale " << c.kitScale;
}

TEST(ZoomValues, KitCallsAndTexts) {
    // The named scales ignore the width factor, while a percentage is multiplied by it: 400 at
    // 10.0 would be 4000 and is held to 1000.
    EXPECT_EQ(kitZoom(zoom::kScale50, 2.0).scale, 50);
    EXPECT_EQ(kitZoom(zoom::kScale30, 2.0).scale, 30);
    EXPECT_EQ(kitZoom(zoom::kScale25, 2.0).scale, 25);
    EXPECT_EQ(kitZoom(zoom::kActualSize, 2.0).scale, 100);
    EXPECT_EQ(kitZoom(0, 2.0).fitOption, 1);
    EXPECT_EQ(kitZoom(zoom::kFitWidth, 2.0).fitOption, 2);
    EXPECT_EQ(kitZoom(50, 0.75).scale, 38);  // round(37.5)
    EXPECT_EQ(kitZoom(400, 10.0).scale, 1000);  // the kit's bound
    EXPECT_EQ(zoomText(zoom::kFitPage).textId, 45);
    EXPECT_EQ(zoomText(0).textId, 45);
    EXPECT_EQ(zoomText(125).percent, 125);
    // A page width of 0 gives factor 1.
    EXPECT_DOUBLE_EQ(widthFactor(1920, 0), 1.0);
    EXPECT_DOUBLE_EQ(widthFactor(1728, 1728), 1.0);
}

TEST(ZoomInput, RangeChecked) {
    // A number above the int range is refused rather than wrapped, and no zoom limit applies here,
    // since INT_MAX passes.
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {{"150", 150}, {"150%", 150}, {" 75 % ", 75}, {"0", std::nullopt}, {"-5", std::nullopt},
                 {"abc", std::nullopt}, {"12x", std::nullopt}, {"2147483647", INT_MAX},
                 {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parseZoomInput(c.text), c.expected) << c.text;
}

TEST(Rotation, FourQuarterTurnsReturnToZero) {
    // The angle carries over from turn to turn, so 270 plus 90 has to wrap to 0 for the last code.
    int degrees = 0;
    const int codes[] = {1, 2, 3, 0};
    for (int code : codes) {
        degrees = addRotation(degrees, 90);
        EXPECT_EQ(rotationCode(degrees), code);
    }
    EXPECT_EQ(addRotation(90, 270), 0);
    EXPECT_EQ(addRotation(0, 180), 180);
}
