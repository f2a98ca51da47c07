// The printer's machine settings: defaults, the 255 cap, switches, and the
// spool folder with its '/'.
#include <gtest/gtest.h>

#include "bxprint/settings.h"
#include "pctest.h"
#include "sandbox.h"

using namespace bxprint;

// The first read comes before any value is written and so shows the defaults. The later read must
// pick up the stored values, so readRenderSettings may not keep an earlier result.
TEST(PrinterSettings, DefaultsCapAndSwitches) {
    ulvtest::Sandbox box;
    RenderSettings s = readRenderSettings();
    EXPECT_EQ(s.threshold, 127);
    EXPECT_EQ(s.lowerBound, 192);
    EXPECT_EQ(s.upperBound, 225);
    EXPECT_FALSE(s.contrast);
    EXPECT_FALSE(s.invertPixels);
    // 300 must be capped to 255. Plain truncation to 8 bits would give 44.
    ASSERT_TRUE(pctest::setDword(true, kConfigKey, u"bxp_threshold", 300));
    ASSERT_TRUE(pctest::setDword(true, kConfigKey, u"bxp_lbound", 10));
    // Switches count as on for values other than 1 too, here 7.
    ASSERT_TRUE(pctest::setDword(true, kConfigKey, u"bxp_enablecontrast", 7));
    ASSERT_TRUE(pctest::setDword(true, kConfigKey, u"bxp_invertpixels", 0));
    // A value that does not fit into 4 bytes keeps its default.
    ASSERT_TRUE(pctest::setString(true, kConfigKey, u"bxp_ubound", "a long text"));
    s = readRenderSettings();
    EXPECT_EQ(s.threshold, 255);
    EXPECT_EQ(s.lowerBound, 10);
    EXPECT_EQ(s.upperBound, 225);
    EXPECT_TRUE(s.contrast);
    EXPECT_FALSE(s.invertPixels);
}

// An unset folder stays empty and does not become "/", which would name the root folder. A slash
// is added only where none is present.
TEST(PrinterSettings, SpoolRootEndsWithSlash) {
    ulvtest::Sandbox box;
    EXPECT_EQ(readSpoolRoot(), "");
    ASSERT_TRUE(pctest::setString(true, kMonitorKey, kTempDirectoryValue, "/var/spool/x"));
    EXPECT_EQ(readSpoolRoot(), "/var/spool/x/");
    ASSERT_TRUE(pctest::setString(true, kMonitorKey, kTempDirectoryValue, "/var/spool/x/"));
    EXPECT_EQ(readSpoolRoot(), "/var/spool/x/");
}
