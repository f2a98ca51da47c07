// The texts of a phone book file. Names, groups, companies and departments
// are stored as the byte-order mark EF BB BF and UTF-8; books written before
// the mark was introduced hold them in the ANSI code page. E-mail and number
// fields are 8-bit texts in the ANSI code page, kept as they are.
//
// Cutting: a stored text keeps at most field size - 1 bytes (the mark
// included) and never ends inside a UTF-8 sequence; 8-bit texts never end
// inside a character of the ANSI code page; wide texts never inside a
// surrogate pair.
//
// A field without the mark reads in the ANSI code page; when that is UTF-8
// and the field is not valid UTF-8, it reads as code page 1252.
//
// Reading is lenient: a marked field whose last character was cut by another
// client loses only that incomplete character, and other invalid bytes
// become U+FFFD, so a long non-ASCII name never reads back empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cgw/records.h"

namespace bxbook {

// The bytes of a stored text for a field of fieldBytes bytes (without the
// terminator: at most fieldBytes - 1 bytes). An empty text is the mark alone.
std::string EncodeStoredText(std::u16string_view text, std::size_t fieldBytes);
// The text of a field's bytes up to their first NUL (or the field's end).
std::u16string DecodeStoredText(std::string_view field);

// Wide text cut to at most maxUnits units on a character boundary.
std::u16string_view cutWide(std::u16string_view text, std::size_t maxUnits);
// 8-bit text of the ANSI code page cut to at most maxBytes bytes on a
// character boundary.
std::string_view cutAnsi(std::string_view text, std::size_t maxBytes);

// Copies into a fixed wide field, cut to N - 1 units (or maxUnits), the rest
// zero.
template <std::size_t N>
void setWide(char16_t (&field)[N], std::u16string_view text, std::size_t maxUnits = N - 1) {
    if (maxUnits > N - 1) maxUnits = N - 1;
    std::u16string_view cut = cutWide(text, maxUnits);
    std::size_t i = 0;
    for (; i < cut.size(); ++i) field[i] = cut[i];
    for (; i < N; ++i) field[i] = 0;
}
// The same for a fixed 8-bit field (bytes of the ANSI code page).
template <std::size_t N>
void setAnsi(char (&field)[N], std::string_view text, std::size_t maxBytes = N - 1) {
    if (maxBytes > N - 1) maxBytes = N - 1;
    std::string_view cut = cutAnsi(text, maxBytes);
    std::size_t i = 0;
    for (; i < cut.size(); ++i) field[i] = cut[i];
    for (; i < N; ++i) field[i] = 0;
}
// A fixed field's text up to its first NUL, never beyond the field.
using cgw::fieldText;

}  // namespace bxbook
