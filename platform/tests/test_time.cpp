// Clocks, the calendar conversions and the POSIX <-> FILETIME helpers.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "w32/error.h"
#include "w32/time.h"

using namespace w32;

namespace {

// wDayOfWeek stays 0 whatever the date. The conversion to FILETIME ignores it, and only the way
// back fills it in.
SYSTEMTIME st(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// EXPECT_TRUE does not stop the test: a failed conversion is reported and the value the FILETIME
// then holds is still returned.
ULONGLONG toFileTime(const SYSTEMTIME& t) {
    FILETIME ft{};
    EXPECT_TRUE(SystemTimeToFileTime(&t, &ft));
    return filetime::toU64(ft);
}

SYSTEMTIME fromFileTime(ULONGLONG v) {
    FILETIME ft = filetime::fromU64(v);
    SYSTEMTIME t{};
    EXPECT_TRUE(FileTimeToSystemTime(&ft, &t));
    return t;
}

}  // namespace

TEST(Calendar, KnownDatesBothWays) {
    // Values count 100 ns steps since 1601, so 1970 is 11644473600 s times 10000000. A final .999
    // s shows as 9990000 steps. The day of the week counts from Sunday as 0, and year 30827 is the
    // last one accepted.
    struct Case {
        SYSTEMTIME time;
        ULONGLONG value;
        WORD dayOfWeek;
    } cases[] = {
        {st(1601, 1, 1), 0, 1},
        {st(1900, 3, 1), 94405824000000000ULL, 4},  // 1900 is no leap year
        {st(1970, 1, 1), 116444736000000000ULL, 4},
        {st(1999, 12, 31, 23, 59, 59, 999), 125911583999990000ULL, 5},
        {st(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},  // 2000 is one
        {st(2038, 1, 19, 3, 14, 8), 137919572480000000ULL, 2},         // past 32-bit time_t
        {st(2100, 2, 28, 23, 59, 59, 999), 157520159999990000ULL, 0},
        {st(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
        {st(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ULL, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.wYear);
        EXPECT_EQ(toFileTime(c.time), c.value);
        SYSTEMTIME back = fromFileTime(c.value);
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
        // Checked against the table and not against the input, whose day of the week is 0
        // throughout.
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
    }
}

TEST(Calendar, SubMillisecondsAreDropped) {
    // 12345678 steps are one second and 2345678 steps, or 234.5678 ms. The result is 234, where
    // rounding would give 235.
    SYSTEMTIME t = fromFileTime(116444736000000000ULL + 12345678);  // 1.2345678 s
    EXPECT_EQ(t.wSecond, 1);
    EXPECT_EQ(t.wMilliseconds, 234);
}

TEST(Calendar, InvalidFieldsAreRefused) {
    // Each entry breaks one limit by the smallest step, such as hour 24, second 60 or millisecond
    // 1000. The years accepted run from 1601 to 30827, and the last day depends on the month and
    // on leap years, so 29 February 1900 is refused.
    const SYSTEMTIME bad[] = {
        st(1600, 12, 31), st(30828, 1, 1), st(2000, 0, 1), st(2000, 13, 1), st(2000, 1, 0),
        st(1900, 2, 29), st(2000, 2, 30), st(2023, 4, 31), st(2000, 1, 1, 24), st(2000, 1, 1, 0, 60),
        st(2000, 1, 1, 0, 0, 60), st(2000, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& t : bad) {
        FILETIME ft{1, 2};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The top bit is set, one more than the largest signed 64-bit value, and such times are
    // refused.
    FILETIME tooLarge = filetime::fromU64(0x8000000000000000ULL);
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Calendar, CompareFileTime) {
    // a has low word 5 and high word 0, b has low word 0 and high word 1; comparing the low words
    // first would turn the order round.
    const FILETIME a = filetime::fromU64(5), b = filetime::fromU64(0x100000000ULL);  // high word decides
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(FileTimeHelpers, UnixConversions) {
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(0)), filetime::kUnixEpoch);
    // This is the distance from 1970 back to 1601, so the result is exactly 0; one second earlier
    // would be negative and stays at 0.
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(-11644473600LL)), 0u);
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(-11644473601LL)), 0u);  // before 1601: clamped
    // One second less 1 ns is 999999999 ns, which rounds down to 9999999 steps.
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(1, -1)), filetime::kUnixEpoch + 9999999);
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(2147483648LL)), 137919572480000000ULL);
    // The seconds times 10000000 no longer fit in 64 bits, so the largest value is given instead
    // of a wrapped one.
    EXPECT_EQ(filetime::toU64(filetime::fromUnix(INT64_MAX / 2)), UINT64_MAX);  // clamped

    timespec ts{1700000000, 123456789};
    const FILETIME ft = filetime::fromTimespec(ts);
    // 123456789 ns hold 1234567 whole steps; the last 89 ns are lost, and so the way back gives
    // 123456700.
    EXPECT_EQ(filetime::toU64(ft), filetime::kUnixEpoch + 1700000000ULL * 10000000 + 1234567);
    const timespec back = filetime::toTimespec(ft);
    EXPECT_EQ(back.tv_sec, 1700000000);
    EXPECT_EQ(back.tv_nsec, 123456700);
    EXPECT_EQ(filetime::toUnixSeconds(ft), 1700000000);

    // One step before 1970 is second -1 plus 999999900 ns: the seconds round down so that tv_nsec
    // is never negative.
    const timespec before = filetime::toTimespec(filetime::fromU64(filetime::kUnixEpoch - 1));
    EXPECT_EQ(before.tv_sec, -1);
    EXPECT_EQ(before.tv_nsec, 999999900);
}

TEST(LocalTime, ConvertsWithTheOffsetOfTheMoment) {
    ulvtest::Sandbox sandbox;
    // POSIX counts offsets westwards, so CET-1 is one hour ahead of UTC. Summer time begins on the
    // last Sunday of March at 02:00 and ends on the last Sunday of October at 03:00.
    sandbox.setEnv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // On 27 October 02:30 local time occurs at 00:30 and again at 01:30 UTC. The way back picks
    // the earlier one, so only 00:30 can make the round trip.
    struct Case {
        SYSTEMTIME utc, local;
    } cases[] = {
        {st(2024, 1, 15, 12, 0), st(2024, 1, 15, 13, 0)},       // winter, +1
        {st(2024, 7, 15, 12, 0), st(2024, 7, 15, 14, 0)},       // summer, +2
        {st(2024, 12, 31, 23, 30), st(2025, 1, 1, 0, 30)},      // across the year
        {st(2024, 10, 27, 0, 30), st(2024, 10, 27, 2, 30)},     // overlap: first occurrence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc.wMonth);
        FILETIME utc = filetime::fromU64(toFileTime(c.utc)), local{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(filetime::toU64(local), toFileTime(c.local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(filetime::toU64(back), filetime::toU64(utc));
    }
    // 02:30 on the spring day does not exist: it is taken as 03:30 summer time.
    FILETIME gap = filetime::fromU64(toFileTime(st(2024, 3, 31, 2, 30))), utc{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&gap, &utc));
    EXPECT_EQ(filetime::toU64(utc), toFileTime(st(2024, 3, 31, 1, 30)));
}

TEST(LocalTime, LocalAndSystemTimeDifferByTheZone) {
    ulvtest::Sandbox sandbox;
    sandbox.setEnv("TZ", "XYZ-5");  // fixed +5 hours
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    // Both values are made signed first, so that a negative difference would not wrap to a huge
    // one.
    const long long diff = static_cast<long long>(toFileTime(local)) - static_cast<long long>(toFileTime(utc));
    // The clock is read twice, hence the tolerance of 5 s around 18000 s.
    EXPECT_NEAR(diff / 10000000.0, 5 * 3600.0, 5.0);
    EXPECT_GE(utc.wYear, 2024);

    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The subtraction is unsigned, so the time read later has to come first.
    EXPECT_NEAR(static_cast<double>(filetime::toU64(now) - toFileTime(utc)) / 1e7, 0.0, 5.0);
}

TEST(Clocks, TickCountsAndCounterAdvance) {
    LARGE_INTEGER freq{}, start{}, end{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, 1000000000LL);
    const ULONGLONG tick64 = GetTickCount64();
    // GetTickCount is read second. The 32-bit unsigned difference stays small even if the low half
    // wraps between the two reads.
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(tick64)), 1000u);  // low 32 bits
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&end));
    // At 1000000000 counts per second, 20 ms are 20000000 counts.
    EXPECT_GE(end.QuadPart - start.QuadPart, 20 * freq.QuadPart / 1000);  // slept at least that long
    // tick64 was read before the sleep, so at least 20 ms have passed since.
    EXPECT_GE(GetTickCount64(), tick64 + 20);
}
