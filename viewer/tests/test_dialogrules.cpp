/*
 * Checks the figures of a page information dialog and the range rules of small input dialogs. The
 * page tests fill a facts record, turn it into texts keyed by control number and compare these;
 * the input tests pass typed text or a button number straight to the checking functions.
 */
#include <gtest/gtest.h>

#include "viewer/dialogrules.h"

TEST(PageInfo, FinePageFigures) {
    viewer::PageFacts f;
    f.fileName = "fax.tif";
    f.page = 2;
    f.pageCount = 3;
    f.fileSize = 1023;
    f.widthPixels = 1728;
    f.heightPixels = 2200;
    f.xResolution = 204;
    f.yResolution = 196;
    f.widthInches = 1728.0f / 204;
    f.heightInches = 2200.0f / 196;
    auto t = viewer::pageInfoTexts(f, "Page %u of %u", "normal", "fine");
    EXPECT_EQ(t[2004], "Page 2 of 3");
    EXPECT_EQ(t[2005], "8.5");
    EXPECT_EQ(t[2006], "11.2");
    // Inches become centimetres: 1728 / 204 is 8.47 inches, times 2.54 gives 21.5.
    EXPECT_EQ(t[2012], "21.5");
    EXPECT_EQ(t[2013], "28.5");
    // Pixels per centimetre come from the page size, not from the resolution fields: 1728 / 21.5
    // gives 80.
    EXPECT_EQ(t[2021], "80");
    EXPECT_EQ(t[2022], "77");
    EXPECT_EQ(t[2023], "fine");
    EXPECT_EQ(t[2018], "1023");
    EXPECT_EQ(t[2019], "0");
    EXPECT_EQ(t[2014], "100%");
    EXPECT_EQ(t.size(), 18u);
}

TEST(PageInfo, ResolutionNamesAndZeroSize) {
    struct Case {
        unsigned x, y;
        const char* name;
    } cases[] = {{204, 98, "normal"}, {200, 200, "fine"}, {300, 300, ""}, {191, 109, "normal"}, {210, 98, ""}};
    for (const Case& c : cases) {
        viewer::PageFacts f;
        f.xResolution = c.x;
        f.yResolution = c.y;
        auto t = viewer::pageInfoTexts(f, "%u/%u", "normal", "fine");
        EXPECT_EQ(t[2023], c.name) << c.x << "x" << c.y;
        EXPECT_EQ(t[2021], "0");  // no size: no division
    }
}

TEST(PageInfo, LongFileNamesAreShortened) {
    // The 40 characters are 3 + 3 + 34; the shortened name keeps the first three and the last 34
    // around the dots.
    std::string n39(39, 'a'), n40 = "abc" + std::string(3, 'x') + std::string(34, 'z');
    EXPECT_EQ(viewer::shortenedFileName(n39), n39);
    EXPECT_EQ(viewer::shortenedFileName(n40), "abc..." + std::string(34, 'z'));
}

TEST(SmallDialogs, RangeChecks) {
    EXPECT_EQ(viewer::checkGotoPage("1", 3), 1u);
    EXPECT_EQ(viewer::checkGotoPage(" 3 ", 3), 3u);
    // A number too large for an integer is refused, not wrapped into the range.
    for (const char* bad : {"0", "4", "-1", "x", "", "99999999999999999999"})
        EXPECT_FALSE(viewer::checkGotoPage(bad, 3)) << bad;
    EXPECT_EQ(viewer::checkSnapStep("10"), 10);
    EXPECT_EQ(viewer::checkSnapStep("500"), 500);
    EXPECT_FALSE(viewer::checkSnapStep("9"));
    EXPECT_FALSE(viewer::checkSnapStep("501"));
    EXPECT_EQ(viewer::saveChoiceResult(2011), 1);
    EXPECT_EQ(viewer::saveChoiceResult(1), 1);
    EXPECT_EQ(viewer::saveChoiceResult(2012), 2);
    EXPECT_EQ(viewer::saveChoiceResult(2013), 3);
    EXPECT_EQ(viewer::saveChoiceResult(2), 0);
}
