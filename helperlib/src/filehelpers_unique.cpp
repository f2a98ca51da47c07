// Names for new files and folders that do not exist yet.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "chars.h"
#include "filenames.h"
#include "ulvhlps/filehelpers.h"

namespace ulvhlps {

using namespace w32;
using filenames::widen;

namespace {

using u16 = std::u16string;
using u16view = std::u16string_view;

// Shared by both twins; two threads asking in one millisecond differ by it.
std::atomic<std::uint32_t> g_counter{0};
// The last starting number handed out. Time plus counter alone repeats a
// number when one call's later millisecond meets another's lower count, so
// a starting number never falls back to or below the last one (modulo 2^32,
// the comparison taken on the signed difference).
std::atomic<std::uint32_t> g_last{0};

// Turns a clock-based number into one later than the last handed out. With last 100, a clock value
// of 90 gives 101 and one of 250 gives 250. After a wrap, last 0xFFFFFFFF and clock value 5 give
// 5, as the signed difference is 6.
std::uint32_t startnumber(std::uint32_t fromclock) {
    std::uint32_t last = g_last.load(std::memory_order_relaxed);
    std::uint32_t n;
    do {
        // Recomputed on each pass, since a failed exchange loads the newer g_last into last;
        // keeping the old n could hand out a number another thread just took.
        n = static_cast<std::int32_t>(fromclock - last) > 0 ? fromclock : last + 1;
    } while (!g_last.compare_exchange_weak(last, n, std::memory_order_relaxed));
    return n;
}

// Only the result 1 counts as existing; with any other result the name is taken as free.
bool exists(const u16& path) { return hlp_files::doesfileexistw(path.c_str()) == 1; }

// Fills from the right, four bits a step, so leading zeros stay and the length is fixed: 0x1A2B
// gives 00001A2B.
u16 hex8(std::uint32_t n) {
    u16 r(8, u'0');
    for (int i = 7; i >= 0; --i, n >>= 4) r[static_cast<std::size_t>(i)] = u"0123456789ABCDEF"[n & 0xF];
    return r;
}

// Widening char by char is enough here because to_string yields only ASCII digits and a sign.
u16 decimal(long k) {
    std::string s = std::to_string(k);
    return u16(s.begin(), s.end());
}

// Milliseconds since the start of the month (the first day counting as 1)
// of the local time, in wrapping 32-bit arithmetic.
std::uint32_t monthmillis() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    std::uint32_t secs = static_cast<std::uint32_t>(tm.tm_mday) * 86400u + static_cast<std::uint32_t>(tm.tm_hour) * 3600u +
                         static_cast<std::uint32_t>(tm.tm_min) * 60u + static_cast<std::uint32_t>(tm.tm_sec);
    // Day 2 at 01:00:00.005 gives 176400 seconds, hence 176400005. The largest value, on day 31,
    // still fits in 32 bits.
    return secs * 1000u + static_cast<std::uint32_t>(ts.tv_nsec / 1000000);
}

struct uniquename {
    u16 name;
    u16 path;
};

// Builds prefix, eight hex digits, a dot and the extension, and counts upwards until the joined
// path is free. It creates nothing, so making the file is left to the caller.
uniquename makeunique(u16view folder, u16view extarg, const u16* prefix) {
    auto dot = extarg.rfind(u'.');
    // Only the text after the last dot is used, so "txt", ".txt" and "a.txt" all give txt. The dot
    // itself is added again when the name is built.
    u16view ext = dot == u16view::npos ? extarg : extarg.substr(dot + 1);
    u16view pre;
    // At most three units of the prefix are kept, so "report" contributes "rep". The view points
    // into the caller's string, which must live until the return.
    if (prefix) pre = u16view(*prefix).substr(0, chars::cutlength(u16view(*prefix), 3));
    std::uint32_t n = startnumber(monthmillis() + (g_counter.fetch_add(1, std::memory_order_relaxed) + 1));
    uniquename r;
    for (;; ++n) {
        r.name = u16(pre) + hex8(n) + u'.' + u16(ext);
        r.path = filenames::join(folder, r.name);
        if (!exists(r.path)) return r;
    }
}

template <class Ch>
int uniquefile(const Ch* folder, const Ch* ext, Ch* name, int namesize, Ch* path, int pathsize, const Ch* prefix) {
    // Either output may be null, but not both, or there would be nothing to deliver.
    if (!folder || !ext || (!name && !path)) return 0;
    u16 pre = prefix ? widen(prefix) : u16();
    uniquename u = makeunique(widen(folder), widen(ext), prefix ? &pre : nullptr);
    // The path must fit whole, as a cut one would name another file. It is written first, so a
    // failure here leaves name untouched; name itself may be cut.
    if (path && !filenames::putwhole(path, pathsize, u.path)) return 0;
    filenames::putcut(name, namesize, u.name);
    return 1;
}

template <class Ch>
int makeunique(Ch* buffer, int size, int longnames) {
    if (!buffer || size <= 0) return 0;
    u16 b = widen(buffer);
    // A path that is still free is already the answer, and the buffer stays as it is.
    if (!exists(b)) return 1;
    std::size_t sep = b.find_last_of(u"/\\");
    std::size_t dot = b.rfind(u'.');
    // An existing file needs both a separator and a dot behind it. In "a.b/file" the last dot
    // belongs to the folder, so the result is 0.
    if (sep == u16::npos || dot == u16::npos || dot < sep) return 0;
    u16view folder = u16view(b).substr(0, sep);
    u16view base = u16view(b).substr(sep + 1, dot - sep - 1);
    // The extension keeps its dot here, unlike in the function above, so the number goes directly
    // before it: d/report.txt becomes d/report1.txt.
    u16view ext = u16view(b).substr(dot);
    for (long k = 1;; ++k) {
        u16 num = decimal(k);
        u16view kept = base;
        // Short names keep their length: the number replaces the last characters.
        if (!longnames && base.size() + num.size() >= 9)
            kept = base.substr(0, base.size() > num.size() ? base.size() - num.size() : 0);
        // Without long names, base "document" gives documen1, then docume10 from k = 10, while
        // "letters" has room and gives letters1. The separator found in the input is reused as it
        // stood.
        u16 candidate = u16(folder) + b[sep] + u16(kept) + num + u16(ext);
        // The first free candidate decides: if it does not fit the buffer, the result is 0 and the
        // buffer keeps the old path.
        if (!exists(candidate)) return filenames::putwhole(buffer, size, candidate);
    }
}

bool barred(char16_t c) {
    return c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
           c == u'|';
}

u16 cut(u16 s, std::size_t n) {
    s.resize(chars::cutlength(u16view(s), n));
    return s;
}

template <class Ch>
int uniquefolder(const Ch* parent, const Ch* wanted, Ch* name, Ch* path, int pathsize, int longnames) {
    if (!parent || (!name && !path)) return 0;
    u16 p = widen(parent);
    u16 n = wanted ? widen(wanted) : u16(u"dir");
    // Separators are replaced too, so the wanted text stays a single folder name below parent and
    // cannot reach into another one.
    for (auto& c : n)
        if (barred(c)) c = u'_';
    if (!longnames) n = cut(n, 8);
    u16 candidate = filenames::join(p, n);
    if (hlp_files::doesdirectoryexistw(candidate.c_str())) {
        // Six characters plus two digits keep a short name within eight: "documents" is first cut
        // to "document", and if that folder exists, docume00 is tried next.
        u16 stem = longnames ? n : cut(n, 6);
        int last = longnames ? 9999 : 99;
        for (int i = 0; i <= last; ++i) {
            u16 num = decimal(i);
            // Numbers below 10 get a leading zero, so 7 becomes 07; from 10 on they stand as they
            // are.
            if (num.size() < 2) num.insert(0, 1, u'0');
            n = stem + num;
            candidate = filenames::join(p, n);
            if (!hlp_files::doesdirectoryexistw(candidate.c_str())) break;
        }
    }
    if (path && !filenames::putwhole(path, pathsize, candidate)) return 0;
    // No size comes with name, so the caller must provide room for 16 characters. A longer name is
    // cut there, while path holds it whole.
    filenames::putcut(name, 16, n);
    return 1;
}

}  // namespace

int hlp_files::getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                 int pathsize, const char* prefix) {
    return uniquefile(folder, ext, name, namesize, path, pathsize, prefix);
}
int hlp_files::getuniquefilenamew(const WCHAR* folder, const WCHAR* ext, WCHAR* name, int namesize, WCHAR* path,
                                  int pathsize, const WCHAR* prefix) {
    return uniquefile(folder, ext, name, namesize, path, pathsize, prefix);
}
// The buffer's character type selects the template instance; the helper of the same name that
// takes views does not match these arguments.
int hlp_files::makefilenameunique(char* path, int size, int longnames) { return makeunique(path, size, longnames); }
int hlp_files::makefilenameuniquew(WCHAR* path, int size, int longnames) { return makeunique(path, size, longnames); }
int hlp_files::getuniquefoldername(const char* parent, const char* wanted, char* name, char* path, int pathsize,
                                   int longnames) {
    return uniquefolder(parent, wanted, name, path, pathsize, longnames);
}
int hlp_files::getuniquefoldernamew(const WCHAR* parent, const WCHAR* wanted, WCHAR* name, WCHAR* path,
                                    int pathsize, int longnames) {
    return uniquefolder(parent, wanted, name, path, pathsize, longnames);
}

}  // namespace ulvhlps
