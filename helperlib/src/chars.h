// Character rules shared by the narrow and wide twins of the helper library,
// so that each twin pair has one implementation: lengths, the C locale's
// white space, letters, digits, lower-casing and cutting without splitting a
// character.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "w32/text.h"
#include "w32/types.h"

namespace ulvhlps::chars {

template <class Ch>
inline std::size_t len(const Ch* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

template <class Ch>
inline std::basic_string_view<Ch> view(const Ch* s) {
    return s ? std::basic_string_view<Ch>(s, len(s)) : std::basic_string_view<Ch>();
}

// The C locale's white space: blank, tab, line feed, vertical tab, form feed, carriage return.
template <class Ch>
inline bool isspace(Ch c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
template <class Ch>
inline bool isdigit(Ch c) {
    return c >= '0' && c <= '9';
}
template <class Ch>
inline bool isletter(Ch c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Narrow text lower-cases as the C locale does (ASCII only, so bytes of a
// multi-byte character are never changed); wide text by the Unicode simple
// mapping of each UTF-16 unit.
char lower(char c);
w32::WCHAR lower(w32::WCHAR c);

template <class Ch>
inline int comparenocase(const Ch* a, const Ch* b) {
    using U = std::make_unsigned_t<Ch>;
    for (;; ++a, ++b) {
        U x = static_cast<U>(lower(*a)), y = static_cast<U>(lower(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// The largest length <= max that does not split a character of s.
inline std::size_t cutlength(std::string_view s, std::size_t max) { return w32::text::ansiCutLength(s, max); }
inline std::size_t cutlength(std::u16string_view s, std::size_t max) { return w32::text::utf16CutLength(s, max); }

// Copies s into out (size characters including the terminator), cut at a
// character boundary; returns the length written. size must be above 0.
template <class Ch>
inline std::size_t copycut(Ch* out, std::size_t size, std::basic_string_view<Ch> s) {
    std::size_t n = cutlength(s, size - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = s[i];
    out[n] = 0;
    return n;
}

}  // namespace ulvhlps::chars
