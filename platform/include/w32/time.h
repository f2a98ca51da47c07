// Time: the clocks, the Windows calendar records and their conversions.
//
// FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC (the
// Unix epoch is 116444736000000000). SYSTEMTIME is a broken-down calendar
// time (proleptic Gregorian), UTC or local as the call says. Local time is
// the process's time zone (TZ, read again at each call).
#pragma once

#include <ctime>

#include "w32/types.h"

namespace w32 {

// The current time, UTC and local, with milliseconds and day of the week.
ULV_API void GetSystemTime(LPSYSTEMTIME st);
ULV_API void GetLocalTime(LPSYSTEMTIME st);
ULV_API void GetSystemTimeAsFileTime(LPFILETIME ft);

// Milliseconds since boot (CLOCK_MONOTONIC); the 32-bit form wraps after
// about 49.7 days, so callers compare differences, as on Windows.
ULV_API DWORD GetTickCount();
ULV_API ULONGLONG GetTickCount64();

// FILETIME -> SYSTEMTIME: FALSE with ERROR_INVALID_PARAMETER for values with
// the top bit set (beyond year 30827).
ULV_API BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
// SYSTEMTIME -> FILETIME: every field is checked (year 1601-30827, month,
// day within the month with leap years, hour, minute, second, milliseconds;
// the day of the week is ignored); FALSE with ERROR_INVALID_PARAMETER.
ULV_API BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);

// UTC <-> local FILETIME. Unlike Windows, which applies the bias in force
// now, the offset used is the one in force at the given moment, so a summer
// date converts with summer time also in winter. Local -> UTC takes a time in
// the autumn overlap as the first occurrence; a time in the spring gap is
// moved forward by the gap.
ULV_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
ULV_API BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);

// -1, 0 or 1 as the first time is earlier, equal or later.
ULV_API LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Suspends the thread for at least `ms` milliseconds (INFINITE: for ever).
ULV_API void Sleep(DWORD ms);

// A monotonic high-resolution counter: nanoseconds of CLOCK_MONOTONIC, so
// the frequency is 1,000,000,000 counts per second. Always TRUE.
ULV_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
ULV_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Conversions between POSIX times and FILETIME, for the file facilities.
namespace filetime {

inline constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as FILETIME
inline constexpr ULONGLONG kPerSecond = 10000000ULL;             // 100-ns intervals per second

inline constexpr ULONGLONG toU64(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline constexpr FILETIME fromU64(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// Seconds and nanoseconds since the Unix epoch -> FILETIME. Nanoseconds are
// truncated to 100-ns steps; times before 1601 give 0 (and beyond the
// FILETIME range the largest value).
ULV_API FILETIME fromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);
ULV_API FILETIME fromTimespec(const timespec& ts);
// FILETIME -> timespec (tv_nsec always 0..999999999; earlier than 1970 gives
// negative seconds), ready for utimensat.
ULV_API timespec toTimespec(const FILETIME& ft);
// Whole seconds since the Unix epoch, rounded down.
ULV_API std::int64_t toUnixSeconds(const FILETIME& ft);

}  // namespace filetime

}  // namespace w32
