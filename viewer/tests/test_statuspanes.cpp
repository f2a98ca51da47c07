/*
 * Pins the exact texts that pageText makes from a translatable pattern and clockText from a
 * std::tm.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

#include "viewer/statuspanes.h"

using namespace viewer;

TEST(StatusPanes, PageTextTakesPageAndCount) {
    EXPECT_EQ(pageText(u"Page %d of %d", 3, 12), u"Page 3 of 12");
    EXPECT_EQ(pageText(u"%d/%d %d", 1, 2), u"1/2 %d");  // a third %d stays
    EXPECT_EQ(pageText(u"Seite %d", 4, 9), u"Seite 4");
    EXPECT_EQ(pageText(u"100%% %d", 4, 9), u"100% 4");
    EXPECT_EQ(pageText(u"", 1, 1), u"");
}

TEST(StatusPanes, ClockIsMonthDayYearTwelveHoursAndLowerCaseHalf) {
    // The locale is process-wide, so it is set here rather than taken as found.
    std::setlocale(LC_TIME, "C");
    // The rows cover the turns of the twelve-hour clock: hour 0 reads 12am, 12 stays 12pm, 23
    // becomes 11pm.
    struct Case {
        int year, month, day, hour, minute;
        const char* expected;
    } cases[] = {
        {2026, 3, 7, 9, 5, "03/07/26 09:05am"},
        {2026, 12, 31, 23, 59, "12/31/26 11:59pm"},
        {2000, 1, 1, 0, 0, "01/01/00 12:00am"},
        {2026, 6, 15, 12, 30, "06/15/26 12:30pm"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ(clockText(t), c.expected);
    }
}
