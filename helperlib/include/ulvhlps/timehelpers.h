// Times and dates as text in the user's formats, and precise waits.
//
// Contract:
// - The formats are those of the user's locale (LC_TIME from the
//   environment): the time as its time format, the short date as its date
//   format, the long date as weekday, day, month name and year in its
//   language. A null time means the current local time.
// - Outputs hold size characters including the terminator; a longer text is
//   cut. 1 on success; 0 for a null output, a size of 0 or less, or a time
//   that is not a valid date and time (ERROR_INVALID_PARAMETER), with the
//   output untouched. Narrow forms give ANSI text.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_time {
    static int gettimestring(char* out, int size, const w32::SYSTEMTIME* time);
    static int gettimestringw(w32::WCHAR* out, int size, const w32::SYSTEMTIME* time);
    static int getdatestring(char* out, int size, const w32::SYSTEMTIME* time, int longformat);
    static int getdatestringw(w32::WCHAR* out, int size, const w32::SYSTEMTIME* time, int longformat);
    // The date (at most 63 characters), one blank and the time (at most 63).
    static int getdatetimestring(char* out, int size, const w32::SYSTEMTIME* time, int longformat);
    static int getdatetimestringw(w32::WCHAR* out, int size, const w32::SYSTEMTIME* time, int longformat);

    // Sets up the precise timer (once is enough; sleepprecise does it on
    // first use): the monotonic clock, read in nanoseconds.
    static void initprecisetimer();
    // Waits at least ms milliseconds by spinning on the monotonic clock; it
    // trades processor time for accuracy and never yields.
    static void sleepprecise(w32::DWORD ms);
};

}  // namespace ulvhlps
