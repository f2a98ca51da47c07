// Comparing texts without regard to case, as the Windows C library's wide
// functions do: every UTF-16 unit folded by the Unicode simple mapping of
// the C.UTF-8 locale, whatever locale the process runs in.
#pragma once

#include <string>
#include <string_view>

namespace bxbook {

char16_t toLowerUnit(char16_t c);
char16_t toUpperUnit(char16_t c);
// <0, 0, >0 comparing the lower-case forms (_wcsicmp).
int compareNoCase(std::u16string_view a, std::u16string_view b);
bool equalNoCase(std::u16string_view a, std::u16string_view b);
// Whether text begins with prefix, both in upper case.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);
std::u16string toUpper(std::u16string_view text);

}  // namespace bxbook
