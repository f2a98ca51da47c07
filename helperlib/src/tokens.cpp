/*
 * Picks the nth piece out of a line, either between plain separators or as a comma-separated field
 * that may be quoted. Each call scans from the start and keeps no state. Tokens count from 0 and
 * CSV fields from 1.
 */
#include "ulvhlps/tokens.h"

#include <string_view>

#include "chars.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

template <class Ch>
int gettoken_t(Ch* out, int size, const Ch* text, int n, Ch sep) {
    if (!out || size <= 0 || !text) return 0;
    const Ch* p = text;
    // Each pass steps over one separator, so empty tokens count: in "a;;c", token 1 is empty yet
    // returns 1.
    for (int i = 0; i < n; ++i) {
        while (*p && *p != sep) ++p;
        if (!*p) {
            // A missing token clears the whole buffer, not just its first character.
            for (int k = 0; k < size; ++k) out[k] = 0;
            return 0;
        }
        ++p;
    }
    const Ch* end = p;
    while (*end && *end != sep) ++end;
    chars::copycut<Ch>(out, static_cast<std::size_t>(size), std::basic_string_view<Ch>(p, end - p));
    return 1;
}

template <class Ch>
bool isquote(Ch c) {
    return c == '"' || c == '\'';
}

template <class Ch>
int getcsvfield_t(const Ch* line, int n, Ch* out, int size) {
    if (!line || !out || size <= 0) return 0;
    out[0] = 0;
    if (n < 1) return 0;
    const Ch* p = line;
    for (int field = 1;; ++field) {
        while (*p == ' ') ++p;
        if (!*p) return 0;
        // Either quote mark may open a field, and only the same mark closes it, so commas inside
        // are kept: field 2 of x,"b,c",d is b,c.
        Ch quote = isquote(*p) ? *p : Ch(0);
        if (field == n) {
            const Ch* start = quote ? p + 1 : p;
            const Ch* end = start;
            while (*end && (quote ? *end != quote : *end != ',')) ++end;
            chars::copycut<Ch>(out, static_cast<std::size_t>(size), std::basic_string_view<Ch>(start, end - start));
            return 1;
        }
        if (quote) {
            ++p;
            while (*p && *p != quote) ++p;
            if (!*p) return 0;
            ++p;
        }
        while (*p && *p != ',') ++p;
        if (!*p) return 0;
        ++p;
    }
}

}  // namespace

int hlp_tokens::gettoken(char* out, int size, const char* text, int n, char sep) {
    return gettoken_t(out, size, text, n, sep);
}
int hlp_tokens::gettokenw(WCHAR* out, int size, const WCHAR* text, int n, WCHAR sep) {
    return gettoken_t(out, size, text, n, sep);
}
int hlp_tokens::getcsvfield(const char* line, int n, char* out, int size) { return getcsvfield_t(line, n, out, size); }
int hlp_tokens::getcsvfieldw(const WCHAR* line, int n, WCHAR* out, int size) {
    return getcsvfield_t(line, n, out, size);
}

}  // namespace ulvhlps
