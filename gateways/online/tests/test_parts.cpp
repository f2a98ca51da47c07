// The online gateway's pieces without a network: file type ids and the
// job's times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "filetype.h"
#include "cgw/schedule.h"
#include "jobtime.h"
#include "sandbox.h"

namespace {

// The table pins three rules: letter case does not matter (photo.jpeg and photo.JPG both give
// 108), an unknown extension gives 0, and extensions may share an id (tiff and fax both give 1).
TEST(OnxFileType, TheExtensionOfTheFileNameGivesTheId) {
    struct Case {
        const char16_t* path;
        int id;
    };
    const Case cases[] = {
        {u"/home/ann/report.docx", 100},
        {u"/home/ann/page.tiff", 1},
        {u"/srv/index.html", 111},
        {u"/tmp/photo.jpeg", 108},
        {u"/tmp/photo.JPG", 108},
        {u"/tmp/SCAN.PDF", 101},
        {u"/tmp/archive.zip", 0},
        {u"/tmp/notes.txt", 105},
        {u"/tmp/sheet.xlsx", 103},
        {u"/tmp/deck.ppt", 104},
        {u"/tmp/letter.rtf", 102},
        {u"/tmp/plan.vsd", 106},
        {u"/tmp/anim.gif", 107},
        {u"/tmp/incoming.fax", 1},
        // A name without a dot is its own extension.
        {u"/home/ann/myfax", 1},
        // Dots and words in folder names do not count.
        {u"/home/ann/fax.archive/scan", 0},
        {u"/srv/docs.d/readme", 0},
        {u"/srv/tif.d/photo.png", 0},
        {u"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(onx::fileTypeId(c.path), c.id) << static_cast<int>(&c - cases);
}

TEST(OnxJobTime, UtcTextAcrossTheYearsEnd) {
    // 2026-12-31 23:58:30 UTC
    const std::time_t t = 1798761510;
    EXPECT_EQ(onx::utcText(t), "2026-12-31T23:58:30+00:00");
    // This pins the lifetime at 420 seconds: 23:58:30 plus seven minutes is 00:05:30, here across
    // day, month and year.
    EXPECT_EQ(onx::utcText(t + onx::kJobLifetimeSeconds), "2027-01-01T00:05:30+00:00");
    EXPECT_EQ(onx::utcText(0), "1970-01-01T00:00:00+00:00");
}

TEST(OnxJobTime, TheUsersLocalScheduleBecomesUtc) {
    ulvtest::Sandbox box;
    // A POSIX rule (UTC+1, in summer UTC+2) keeps the result independent of the machine's zone:
    // 14:30 in July is 12:30 UTC, 09:00:05 in January is 08:00:05 UTC.
    box.setEnv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    w32::SYSTEMTIME summer{2027, 7, 0, 1, 14, 30, 0, 0};
    auto t = cgw::scheduleFromLocalTime(summer);
    ASSERT_TRUE(t);
    EXPECT_EQ(onx::utcText(*t), "2027-07-01T12:30:00+00:00");
    w32::SYSTEMTIME winter{2027, 1, 0, 15, 9, 0, 5, 0};
    t = cgw::scheduleFromLocalTime(winter);
    ASSERT_TRUE(t);
    EXPECT_EQ(onx::utcText(*t), "2027-01-15T08:00:05+00:00");
    // Month 13, an all-zero record and hour 24 are refused, not carried over into the next unit.
    for (w32::SYSTEMTIME bad : {w32::SYSTEMTIME{2027, 13, 0, 1, 0, 0, 0, 0}, w32::SYSTEMTIME{0, 0, 0, 0, 0, 0, 0, 0},
                                w32::SYSTEMTIME{2027, 1, 0, 1, 24, 0, 0, 0}})
        EXPECT_FALSE(cgw::scheduleFromLocalTime(bad));
    // The C library keeps the parsed zone until tzset() runs again; without it later tests in this
    // process could still run in CET.
    box.setEnv("TZ", std::nullopt);
    tzset();
}

}  // namespace
