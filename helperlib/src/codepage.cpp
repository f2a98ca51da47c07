/*
 * Converts text between 16-bit units, the ANSI code page and UTF-8. The ANSI functions go through
 * narrowinto() and widen(), which fit the result to the given room and terminate it; without an
 * output buffer the unsized overloads write over the source. The UTF-8 functions return string
 * objects, empty for null input.
 */
#include "ulvhlps/codepage.h"

#include <cstring>
#include <string>

#include "chars.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// A negative count takes the text up to its terminator, and a count past the end is held to the
// length: 10 on "abc" gives 3 units.
template <class Ch>
std::basic_string_view<Ch> counted(const Ch* s, int count) {
    auto v = chars::view(s);
    if (count >= 0 && static_cast<std::size_t>(count) < v.size()) v = v.substr(0, static_cast<std::size_t>(count));
    return v;
}

// room must be at least 1, or room - 1 would wrap around. The text is converted into a string of
// its own first, so out may overlap wide.
int narrowinto(const WCHAR* wide, char* out, std::size_t room) {
    std::string s = w32::text::fromWide(chars::view(wide), w32::CP_ACP);
    std::size_t n = chars::cutlength(s, room - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return 1;
}

// Writes through memcpy: an in-place buffer of bytes need not be aligned
// for 16-bit units.
int widen(const char* narrow, void* out, std::size_t room) {
    std::u16string w = w32::text::toWide(chars::view(narrow), w32::CP_ACP);
    std::size_t n = chars::cutlength(w, room - 1);
    w.resize(n);
    std::memcpy(out, w.c_str(), (n + 1) * sizeof(WCHAR));
    return 1;
}

}  // namespace

int hlp_codepage::widetoansi(const WCHAR* wide, char* out) {
    if (!wide) return 0;
    std::size_t len = chars::len(wide);
    // In place, the source's own bytes are the room: three units and the terminator give 2 * (3 +
    // 1) = 8.
    return out ? narrowinto(wide, out, len + 2) : narrowinto(wide, reinterpret_cast<char*>(const_cast<WCHAR*>(wide)), 2 * (len + 1));
}

int hlp_codepage::widetoansi(const WCHAR* wide, char* out, int size) {
    if (!wide || !out || size <= 0) return 0;
    return narrowinto(wide, out, static_cast<std::size_t>(size));
}

int hlp_codepage::ansitowide(const char* narrow, WCHAR* out) {
    if (!narrow) return 0;
    std::size_t len = chars::len(narrow);
    // In place, the caller's buffer must hold 2 * (len + 1) bytes: "abc" grows from 4 to 8.
    return out ? widen(narrow, out, len + 1) : widen(narrow, const_cast<char*>(narrow), len + 1);
}

int hlp_codepage::ansitowide(const char* narrow, WCHAR* out, int size) {
    if (!narrow || !out || size <= 0) return 0;
    return widen(narrow, out, static_cast<std::size_t>(size));
}

string_c hlp_codepage::widetoutf8(const WCHAR* wide, int count) {
    string_c r;
    if (!wide) return r;
    std::string s = w32::text::utf16ToUtf8(counted(wide, count));
    r.assign(s.c_str());
    return r;
}

stringw_c hlp_codepage::utf8towide(const char* utf8, int count) {
    stringw_c r;
    if (!utf8) return r;
    std::u16string s = w32::text::utf8ToUtf16(counted(utf8, count));
    r.assign(s.c_str());
    return r;
}

}  // namespace ulvhlps
