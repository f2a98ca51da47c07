#include "ulvhlps/timehelpers.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <string>

#include "chars.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// The user's time locale, with UTF-8 output (the C library's names come in
// the locale's own code set otherwise).
locale_t userlocale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (l && std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") != 0) {
            // Keep the user's formats only where their names are readable.
            freelocale(l);
            l = static_cast<locale_t>(0);
        }
        if (!l) l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

bool isleap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The broken-down time of a system-time record (day of week computed, as
// the record's own is not trusted), or of the current local time.
bool totm(const w32::SYSTEMTIME* t, struct tm* out) {
    std::memset(out, 0, sizeof(*out));
    if (!t) {
        time_t now = time(nullptr);
        return localtime_r(&now, out) != nullptr;
    }
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t->wYear < 1601 || t->wYear > 30827 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1) return false;
    int dim = days[t->wMonth - 1] + (t->wMonth == 2 && isleap(t->wYear) ? 1 : 0);
    if (t->wDay > dim || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59 || t->wMilliseconds > 999)
        return false;
    out->tm_year = t->wYear - 1900;
    out->tm_mon = t->wMonth - 1;
    out->tm_mday = t->wDay;
    out->tm_hour = t->wHour;
    out->tm_min = t->wMinute;
    out->tm_sec = t->wSecond;
    // Day of week by Zeller's rule on the proleptic Gregorian calendar.
    int y = t->wYear, m = t->wMonth;
    if (m < 3) m += 12, y -= 1;
    int h = (t->wDay + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
    out->tm_wday = (h + 6) % 7;
    return true;
}

enum class Part { time, shortdate, longdate };

// The text of one part, in UTF-16; false when the time is not valid.
bool formatpart(const w32::SYSTEMTIME* t, Part part, std::u16string& text) {
    struct tm tm;
    if (!totm(t, &tm)) {
        w32::SetLastError(w32::ERROR_INVALID_PARAMETER);
        return false;
    }
    locale_t loc = userlocale();
    const char* fmt = "%A, %-d %B %Y";
    if (part == Part::time) fmt = loc ? nl_langinfo_l(T_FMT, loc) : "%H:%M:%S";
    if (part == Part::shortdate) fmt = loc ? nl_langinfo_l(D_FMT, loc) : "%m/%d/%y";
    char buf[256];
    std::size_t n = loc ? strftime_l(buf, sizeof buf, fmt, &tm, loc) : strftime(buf, sizeof buf, fmt, &tm);
    text = w32::text::utf8ToUtf16(std::string_view(buf, n));
    return true;
}

int put(WCHAR* out, int size, const std::u16string& text) {
    chars::copycut<WCHAR>(out, static_cast<std::size_t>(size), text);
    return 1;
}

int put(char* out, int size, const std::u16string& text) {
    chars::copycut<char>(out, static_cast<std::size_t>(size), w32::text::fromWide(text, w32::CP_ACP));
    return 1;
}

template <class Ch>
int onepart(Ch* out, int size, const w32::SYSTEMTIME* t, Part part) {
    if (!out || size <= 0) return 0;
    std::u16string text;
    if (!formatpart(t, part, text)) return 0;
    return put(out, size, text);
}

template <class Ch>
int datetime(Ch* out, int size, const w32::SYSTEMTIME* t, int longformat) {
    if (!out || size <= 0) return 0;
    // One reading of the clock for both parts.
    w32::SYSTEMTIME now{};
    if (!t) {
        time_t s = time(nullptr);
        struct tm tm;
        if (!localtime_r(&s, &tm)) return 0;
        now = {static_cast<w32::WORD>(tm.tm_year + 1900), static_cast<w32::WORD>(tm.tm_mon + 1), 0,
               static_cast<w32::WORD>(tm.tm_mday), static_cast<w32::WORD>(tm.tm_hour),
               static_cast<w32::WORD>(tm.tm_min), static_cast<w32::WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec), 0};
        t = &now;
    }
    std::u16string date, time;
    if (!formatpart(t, longformat ? Part::longdate : Part::shortdate, date) || !formatpart(t, Part::time, time))
        return 0;
    date.resize(chars::cutlength(date, 63));
    time.resize(chars::cutlength(time, 63));
    return put(out, size, date + u' ' + time);
}

std::atomic<bool> g_timerready{false};

long long nowns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int hlp_time::gettimestring(char* out, int size, const w32::SYSTEMTIME* t) { return onepart(out, size, t, Part::time); }
int hlp_time::gettimestringw(WCHAR* out, int size, const w32::SYSTEMTIME* t) {
    return onepart(out, size, t, Part::time);
}
int hlp_time::getdatestring(char* out, int size, const w32::SYSTEMTIME* t, int longformat) {
    return onepart(out, size, t, longformat ? Part::longdate : Part::shortdate);
}
int hlp_time::getdatestringw(WCHAR* out, int size, const w32::SYSTEMTIME* t, int longformat) {
    return onepart(out, size, t, longformat ? Part::longdate : Part::shortdate);
}
int hlp_time::getdatetimestring(char* out, int size, const w32::SYSTEMTIME* t, int longformat) {
    return datetime(out, size, t, longformat);
}
int hlp_time::getdatetimestringw(WCHAR* out, int size, const w32::SYSTEMTIME* t, int longformat) {
    return datetime(out, size, t, longformat);
}

// The monotonic clock is always there and counts in nanoseconds, so the
// set-up only marks the timer as ready.
void hlp_time::initprecisetimer() { g_timerready.store(true, std::memory_order_relaxed); }

void hlp_time::sleepprecise(w32::DWORD ms) {
    if (!g_timerready.load(std::memory_order_relaxed)) initprecisetimer();
    const long long start = nowns();
    const long long wait = static_cast<long long>(ms) * 1000000LL;
    while (nowns() - start < wait) {
    }
}

}  // namespace ulvhlps
