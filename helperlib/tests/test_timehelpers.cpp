/*
 * Checks how times and dates are written into narrow and UTF-16 buffers, how invalid input is
 * refused, and that the precise sleep is not too short. The literal texts expected here hold only
 * under the pinned C locale, which the first test checks on its own. Where the current time is
 * used, the tests compare with strftime or look only at the length.
 */
#include "ulvhlps/timehelpers.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sandbox.h"
#include "w32/error.h"

using ulvhlps::hlp_time;

namespace {
// Tuesday, 15 December 2026, 07:05:09.
const w32::SYSTEMTIME kTime = {2026, 12, 0, 15, 7, 5, 9, 250};
}  // namespace

// The sandbox pins the locale to C.UTF-8 whatever the caller's was, so the
// user's formats are the C locale's.
TEST(TimeStrings, SandboxPinsTheLocale) {
    // Both variables are set before the inner sandbox is made, so that it has something to hide
    // and to give back. The last check has to stand behind the block, where the sandbox is already
    // destroyed.
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    setenv("LANG", "fr_FR.UTF-8", 1);
    {
        ulvtest::Sandbox inner;
        EXPECT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
        EXPECT_EQ(std::getenv("LC_TIME"), nullptr);
        EXPECT_EQ(std::getenv("LANG"), nullptr);
    }
    EXPECT_STREQ(std::getenv("LC_TIME"), "de_DE.UTF-8");  // given back afterwards
    // Removed so that later tests in this process do not inherit them.
    unsetenv("LC_TIME");
    unsetenv("LANG");
}

TEST(TimeStrings, UserFormats) {
    // The last argument of the date calls picks the form: 0 gives the short numeric date, 1 the
    // long one with names.
    char out[64];
    EXPECT_EQ(hlp_time::gettimestring(out, sizeof out, &kTime), 1);
    EXPECT_STREQ(out, "07:05:09");
    EXPECT_EQ(hlp_time::getdatestring(out, sizeof out, &kTime, 0), 1);
    EXPECT_STREQ(out, "12/15/26");
    EXPECT_EQ(hlp_time::getdatestring(out, sizeof out, &kTime, 1), 1);
    EXPECT_STREQ(out, "Tuesday, 15 December 2026");  // the record's day of week is not trusted
    EXPECT_EQ(hlp_time::getdatetimestring(out, sizeof out, &kTime, 0), 1);
    EXPECT_STREQ(out, "12/15/26 07:05:09");
    EXPECT_EQ(hlp_time::getdatetimestring(out, sizeof out, &kTime, 1), 1);
    EXPECT_STREQ(out, "Tuesday, 15 December 2026 07:05:09");
    char16_t w[64];
    EXPECT_EQ(hlp_time::getdatetimestringw(w, 64, &kTime, 0), 1);
    EXPECT_EQ(std::u16string(w), u"12/15/26 07:05:09");
    // Six units hold five characters and the terminator, and the cut still counts as success.
    EXPECT_EQ(hlp_time::gettimestringw(w, 6, &kTime), 1);
    EXPECT_EQ(std::u16string(w), u"07:05");  // cut to the output
}

TEST(TimeStrings, NullTimeIsNow) {
    // The expected date is read before the call. If it differs, only the expected date is read
    // again, not the output, so a change of day between the first reading and the call does not
    // fail the test.
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char expected[16], out[16];
    std::strftime(expected, sizeof expected, "%m/%d/%y", &tm);
    EXPECT_EQ(hlp_time::getdatestring(out, sizeof out, nullptr, 0), 1);
    // Around midnight the two readings may straddle a day.
    if (std::strcmp(out, expected) != 0) {
        now = time(nullptr);
        localtime_r(&now, &tm);
        std::strftime(expected, sizeof expected, "%m/%d/%y", &tm);
    }
    EXPECT_STREQ(out, expected);
    char16_t w[32];
    EXPECT_EQ(hlp_time::gettimestringw(w, 32, nullptr), 1);
    // The seconds move on between two readings, so only the length of "hh:mm:ss" is checked.
    EXPECT_EQ(std::u16string(w).size(), 8u);
}

TEST(TimeStrings, InvalidTimesAndOutputs) {
    // Each record has one field out of range: month 13, 29 February in a common year, hour 24, day
    // 0, minute 60 and millisecond 1000. The third field is the day of week.
    const w32::SYSTEMTIME bad[] = {
        {2026, 13, 0, 1, 0, 0, 0, 0}, {2026, 2, 0, 29, 0, 0, 0, 0}, {2026, 1, 0, 1, 24, 0, 0, 0},
        {2026, 1, 0, 0, 0, 0, 0, 0},  {2026, 1, 0, 1, 0, 60, 0, 0}, {2026, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& t : bad) {
        char out[32] = "untouched";
        // Cleared in each round, so that an error left by the round before cannot pass for this
        // one.
        w32::SetLastError(0);
        EXPECT_EQ(hlp_time::getdatetimestring(out, sizeof out, &t, 0), 0);
        EXPECT_EQ(w32::GetLastError(), w32::ERROR_INVALID_PARAMETER);
        EXPECT_STREQ(out, "untouched");
    }
    const w32::SYSTEMTIME leap = {2024, 2, 0, 29, 23, 59, 59, 999};
    char out[32];
    EXPECT_EQ(hlp_time::getdatestring(out, sizeof out, &leap, 0), 1);
    EXPECT_STREQ(out, "02/29/24");
    EXPECT_EQ(hlp_time::gettimestring(nullptr, 10, &kTime), 0);
    EXPECT_EQ(hlp_time::gettimestring(out, 0, &kTime), 0);
}

TEST(PreciseTimer, WaitsAtLeastTheTime) {
    // The monotonic clock does not jump when the wall clock is set. The nanosecond part of the
    // difference may be negative: from 1.995 s to 2.011 s it is 1000 - 984 = 16 ms. There is no
    // upper bound, as the scheduler may wake the thread late.
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    hlp_time::sleepprecise(15);
    clock_gettime(CLOCK_MONOTONIC, &b);
    long long ns = (b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
    EXPECT_GE(ns, 15000000LL);
    hlp_time::sleepprecise(0);
}
