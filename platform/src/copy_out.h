// Internal: copying a result text into a caller's buffer by the Windows
// rules, for the calls of the system, module and process facilities.
#pragma once

#include <algorithm>
#include <string>

#include "w32/text.h"
#include "w32/types.h"

namespace w32::detail {

// Copies the text and its terminator when both fit in `size` units; false
// (and nothing written) otherwise.
template <class C>
bool copyIfFits(const std::basic_string<C>& s, C* dst, std::size_t size) {
    if (!dst || s.size() + 1 > size) return false;
    std::copy(s.begin(), s.end(), dst);
    dst[s.size()] = C(0);
    return true;
}

// Copies at most size - 1 units, never splitting a character, and
// terminates (size must be at least 1). Returns the units copied.
inline std::size_t copyCut(const std::u16string& s, WCHAR* dst, std::size_t size) {
    const std::size_t n = text::utf16CutLength(s, std::min(s.size(), size - 1));
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), dst);
    dst[n] = 0;
    return n;
}

inline std::size_t copyCut(const std::string& ansi, char* dst, std::size_t size) {
    const std::size_t n = text::ansiCutLength(ansi, std::min(ansi.size(), size - 1));
    std::copy(ansi.begin(), ansi.begin() + static_cast<std::ptrdiff_t>(n), dst);
    dst[n] = 0;
    return n;
}

// Kernel-side (UTF-8) text for the two forms of a call, and back.
inline std::string fromCaller(const char* ansi) { return ansi ? text::ansiToUtf8(ansi) : std::string(); }
inline std::string fromCaller(const WCHAR* wide) { return wide ? text::utf16ToUtf8(text::view(wide)) : std::string(); }
inline std::string toCaller(const std::string& utf8, char) { return text::utf8ToAnsi(utf8); }
inline std::u16string toCaller(const std::string& utf8, WCHAR) { return text::utf8ToUtf16(utf8); }

}  // namespace w32::detail
