// Names derived from file names: twins, template base images, output files.
#include <gtest/gtest.h>

#include "names.h"

namespace names = vad32qq::names;

// The extension starts at the last dot of the last path component, so fax.tar.gz loses only .gz. A
// dot in a folder does not count, with slashes or backslashes, and a name without an extension
// gets one added.
TEST(Names, Twins) {
    const struct {
        const char *in, *ext, *out;
    } rows[] = {
        {"/f/fax.tif", ".ANO", "/f/fax.ANO"},
        {"/f/fax", ".ANO", "/f/fax.ANO"},
        {"/f/fax.tar.gz", ".ano", "/f/fax.tar.ano"},
        {"/f.d/fax", ".ANO", "/f.d/fax.ANO"},
        {"C:\\a.b\\fax", ".ano", "C:\\a.b\\fax.ano"},
        {"/f/doc.pcl", ".DCX", "/f/doc.DCX"},
    };
    for (const auto& r : rows) EXPECT_EQ(names::withextension(r.in, r.ext), r.out) << r.in;
    EXPECT_EQ(names::coverbase("/t/cover.cvr"), "/t/cover.TIF");
    EXPECT_TRUE(names::hasextension("/f/a.AnO", "ANO"));
    EXPECT_TRUE(names::hasextension("X.PCL", "pcl"));
    EXPECT_FALSE(names::hasextension("/f.ano/a", "ANO"));
    EXPECT_FALSE(names::hasextension("/f/a.anox", "ANO"));
}

// Digits at the end of the stem count up and keep their width (007 to 008) until they overflow it
// (99 to 100). A stem without digits gets 01, a name without an extension .tif; digits in folder
// names are left alone.
TEST(Names, NextOutputFile) {
    const struct {
        const char *in, *out;
    } rows[] = {
        {"OUT.TIF", "OUT01.TIF"}, {"OUT01.TIF", "OUT02.TIF"}, {"OUT9.TIF", "OUT10.TIF"},
        {"OUT09.TIF", "OUT10.TIF"}, {"OUT99.TIF", "OUT100.TIF"}, {"/d/2024/OUT", "/d/2024/OUT01.tif"},
        {"/d/p7.x/OUT.tif", "/d/p7.x/OUT01.tif"}, {"/d/007.tif", "/d/008.tif"},
    };
    for (const auto& r : rows) EXPECT_EQ(names::nextoutput(r.in), r.out) << r.in;
}

TEST(Names, BufferFit) {
    EXPECT_TRUE(names::fits(std::string(255, 'a'), 256));
    EXPECT_FALSE(names::fits(std::string(256, 'a'), 256));
}
