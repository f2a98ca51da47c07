// Blank rules shared by the profile sources (not exported). Names compare
// with the registry's case fold (registry::detail::fold), so that a mapped
// section or key matches as its file counterpart does.
#pragma once

#include <string>
#include <string_view>

namespace w32::profile::detail {

// The blanks that surround names and values in ini lines.
inline bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

inline std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

inline std::u16string_view trimRight(std::u16string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace w32::profile::detail
