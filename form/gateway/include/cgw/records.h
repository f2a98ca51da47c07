// Filling and reading the pointer-free gateway records, and the recipient
// record's wire form between processes (the address book program sends
// contacts to the form as WM_COPYDATA with these 1,092 bytes).
//
// Fields are filled whole or not at all: a text longer than its field is
// refused (false, the field left empty) instead of being cut, since a cut
// number reaches another recipient. The wire form is little-endian, field
// by field at the fixed offsets; reading takes exactly 1,092 bytes and
// terminates every field inside its own size, whatever the sender wrote.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cgw/clientgateway.h"

namespace cgw {

// Copies text into a wide field of N units when it has at most maxChars
// units (maxChars < N); otherwise the field becomes empty and the result is
// false.
template <std::size_t N>
bool setField(char16_t (&field)[N], std::u16string_view text, std::size_t maxChars = N - 1) {
    static_assert(N > 0);
    if (maxChars > N - 1) maxChars = N - 1;
    field[0] = 0;
    if (text.size() > maxChars) return false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) field[i] = text[i];
    for (; i < N; ++i) field[i] = 0;
    return true;
}

// The same for an 8-bit field (bytes as given, already in the code page).
template <std::size_t N>
bool setField(char (&field)[N], std::string_view bytes, std::size_t maxBytes = N - 1) {
    static_assert(N > 0);
    if (maxBytes > N - 1) maxBytes = N - 1;
    field[0] = 0;
    if (bytes.size() > maxBytes) return false;
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) field[i] = bytes[i];
    for (; i < N; ++i) field[i] = 0;
    return true;
}

// The text of a field up to its first NUL, never beyond the field.
template <std::size_t N>
std::u16string fieldText(const char16_t (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::u16string(field, n);
}
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

using RecipientBytes = std::array<std::uint8_t, kCgwRecipientRecordSize>;

// The record's wire form (every field terminated inside its size).
RecipientBytes encodeRecipient(const RecipientRecord& record);
// Reads a wire record. False (record zeroed) unless size is exactly 1,092;
// each field is terminated at its last unit when the sender did not.
bool decodeRecipient(const void* data, std::size_t size, RecipientRecord& record);

}  // namespace cgw
