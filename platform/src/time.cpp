/*
 * Provides the Windows clock, calendar and sleep calls on top of the POSIX clocks. Wall-clock
 * readings become FILETIME values, counts of 100 ns ticks since 1601, which breakDown turns into
 * calendar fields by day-number arithmetic; SystemTimeToFileTime goes the other way. The two
 * local-time conversions get the zone offset from the C library and apply it through shift. Tick
 * counts and the performance counter read the monotonic clock instead, so setting the system date
 * does not move them.
 */
#include "w32/time.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "w32/error.h"

namespace w32 {

namespace {

constexpr ULONGLONG kPerMs = 10000;
constexpr ULONGLONG kPerDay = 864000000000ULL;
// 369 years of 365 days plus 89 leap days: 134685 + 89.
constexpr std::int64_t kDays1601To1970 = 134774;
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;  // the range FileTimeToSystemTime takes

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * k + 2) / 5 is the number of days before month k, with March as 0: April has k = 1 and
    // gives 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01, so that date yields 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// The inverse of daysFromCivil: day 0 gives era 4, year 369 of it, day 306 from March, and so
// 1970-01-01.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. The last one matters on the final
    // day of an era: 146096 would otherwise give year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table.
unsigned daysInMonth(unsigned y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The FILETIME value as a SYSTEMTIME; the value must be <= kMaxFileTime.
SYSTEMTIME breakDown(ULONGLONG t) {
    const std::int64_t days = static_cast<std::int64_t>(t / kPerDay);
    ULONGLONG rest = t % kPerDay;
    const Civil c = civilFromDays(days - kDays1601To1970);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(c.year);
    st.wMonth = static_cast<WORD>(c.month);
    st.wDay = static_cast<WORD>(c.day);
    // Sunday is 0. For 1970-01-01, (134774 + 1) % 7 is 4, a Thursday.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (3600 * filetime::kPerSecond));
    rest %= 3600 * filetime::kPerSecond;
    st.wMinute = static_cast<WORD>(rest / (60 * filetime::kPerSecond));
    rest %= 60 * filetime::kPerSecond;
    st.wSecond = static_cast<WORD>(rest / filetime::kPerSecond);
    st.wMilliseconds = static_cast<WORD>((rest % filetime::kPerSecond) / kPerMs);
    return st;
}

timespec now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts;
}

// Offset of local time from UTC, in seconds, at the given Unix time.
long localOffset(std::int64_t unixSeconds) {
    tzset();  // pick up a TZ changed since the last call
    time_t t = static_cast<time_t>(unixSeconds);
    tm parts{};
    // A time the C library cannot break down is treated as UTC.
    if (!localtime_r(&t, &parts)) return 0;
    return parts.tm_gmtoff;
}

// Rounds down where plain division rounds toward zero: -1 by 1000000000 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Adds a signed number of seconds to a FILETIME value, inside 0..kMaxFileTime.
bool shift(ULONGLONG t, long long seconds, ULONGLONG* out) {
    const long long delta = seconds * static_cast<long long>(filetime::kPerSecond);
    if (delta < 0 && static_cast<ULONGLONG>(-delta) > t) return false;
    // A negative delta wraps in the cast and so subtracts; the test above has made sure the result
    // does not pass below zero.
    const ULONGLONG r = t + static_cast<ULONGLONG>(delta);
    if (delta > 0 && (r < t || r > kMaxFileTime)) return false;
    *out = r;
    return true;
}

}  // namespace

namespace filetime {

FILETIME fromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    // The carry must reach the seconds before the nanoseconds are reduced: 5 s and -1 ns become 4
    // s and 999999999 ns.
    seconds += floorDiv(nanoseconds, 1000000000);
    nanoseconds -= floorDiv(nanoseconds, 1000000000) * 1000000000;
    constexpr std::int64_t kMinSeconds = -static_cast<std::int64_t>(kUnixEpoch / kPerSecond);
    // One second is held back so that adding the fraction cannot overflow. Times outside the range
    // are clamped to 0 or the largest value.
    constexpr std::int64_t kMaxSeconds =
        static_cast<std::int64_t>((std::numeric_limits<ULONGLONG>::max() - kUnixEpoch) / kPerSecond) - 1;
    if (seconds < kMinSeconds) return fromU64(0);
    if (seconds > kMaxSeconds) return fromU64(std::numeric_limits<ULONGLONG>::max());
    const ULONGLONG base = seconds >= 0 ? kUnixEpoch + static_cast<ULONGLONG>(seconds) * kPerSecond
                                        : kUnixEpoch - static_cast<ULONGLONG>(-seconds) * kPerSecond;
    return fromU64(base + static_cast<ULONGLONG>(nanoseconds / 100));
}

FILETIME fromTimespec(const timespec& ts) { return fromUnix(ts.tv_sec, ts.tv_nsec); }

timespec toTimespec(const FILETIME& ft) {
    const ULONGLONG t = toU64(ft);
    timespec ts{};
    // The seconds round down, so the nanoseconds stay positive before 1970 too: half a second
    // before it is -1 s and 500000000 ns.
    ts.tv_sec = static_cast<time_t>(toUnixSeconds(ft));
    const ULONGLONG secondsPart = t % kPerSecond;
    ts.tv_nsec = static_cast<long>(secondsPart * 100);
    return ts;
}

std::int64_t toUnixSeconds(const FILETIME& ft) {
    // Whole seconds since 1601 first, so that the subtraction cannot overflow.
    return static_cast<std::int64_t>(toU64(ft) / kPerSecond) - static_cast<std::int64_t>(kUnixEpoch / kPerSecond);
}

}  // namespace filetime

void GetSystemTimeAsFileTime(LPFILETIME ft) {
    if (ft) *ft = filetime::fromTimespec(now(CLOCK_REALTIME));
}

void GetSystemTime(LPSYSTEMTIME st) {
    if (!st) return;
    *st = breakDown(filetime::toU64(filetime::fromTimespec(now(CLOCK_REALTIME))));
}

void GetLocalTime(LPSYSTEMTIME st) {
    if (!st) return;
    FILETIME utc = filetime::fromTimespec(now(CLOCK_REALTIME)), local;
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    *st = breakDown(filetime::toU64(local));
}

ULONGLONG GetTickCount64() {
    const timespec ts = now(CLOCK_MONOTONIC);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences across one wrap stay right.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st || filetime::toU64(*ft) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *st = breakDown(filetime::toU64(*ft));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    // The month is tested before daysInMonth uses it. wDayOfWeek is not looked at, and 30827 is
    // the last whole year below kMaxFileTime.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > daysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t days = daysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
    const ULONGLONG seconds = static_cast<ULONGLONG>(days) * 86400 + st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
    *ft = filetime::fromU64(seconds * filetime::kPerSecond + st->wMilliseconds * kPerMs);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The input is read in full before the result is stored, so both pointers may name the same
    // variable.
    const ULONGLONG t = filetime::toU64(*utc);
    ULONGLONG r;
    if (t > kMaxFileTime || !shift(t, localOffset(filetime::toUnixSeconds(*utc)), &r)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local = filetime::fromU64(r);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
    if (!local || !utc || filetime::toU64(*local) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The local time read as if it were UTC; the true instant is that minus
    // the offset in force then. Offsets change at most once around a day, so
    // the offsets a day before and after are the only candidates.
    const std::int64_t asUtc = filetime::toUnixSeconds(*local);
    const long before = localOffset(asUtc - 86400), after = localOffset(asUtc + 86400);
    long chosen = before;  // also the answer in a spring gap: moved forward by the gap
    // An offset fits when the instant it leads to really has that offset. Where clocks go back
    // from -4 h to -5 h at 06:00 UTC, local 01:30 fits both, as 05:30 and 06:30 UTC; the larger
    // offset, -4 h, gives the earlier.
    const bool beforeFits = localOffset(asUtc - before) == before;
    const bool afterFits = localOffset(asUtc - after) == after;
    if (beforeFits && afterFits) chosen = before > after ? before : after;  // earlier instant
    else if (afterFits) chosen = after;
    ULONGLONG r;
    if (!shift(filetime::toU64(*local), -static_cast<long long>(chosen), &r)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *utc = filetime::fromU64(r);
    return TRUE;
}

// Compares the joined 64-bit values as unsigned; neither pointer may be null.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const ULONGLONG x = filetime::toU64(*a), y = filetime::toU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Sleep(DWORD ms) {
    if (ms == INFINITE) {
        // pause returns after a handled signal, so only the loop makes the wait endless.
        for (;;) pause();
    }
    // nanosleep needs the nanoseconds below one second, hence the split: 1500 ms is 1 s and
    // 500000000 ns. After a signal the loop goes on with the time left.
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L}, rest{};
    while (nanosleep(&want, &rest) != 0 && errno == EINTR) want = rest;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const timespec ts = now(CLOCK_MONOTONIC);
    // Counts nanoseconds, the unit QueryPerformanceFrequency reports; the two must change
    // together.
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

}  // namespace w32
