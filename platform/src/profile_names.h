// Name and blank rules shared by the profile sources (not exported).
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

// The name in one case (upper), for comparing and hashing without case.
std::u16string fold(std::u16string_view name);

}  // namespace w32::profile::detail
