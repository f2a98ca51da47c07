/*
 * Converts a recipient record to and from its fixed-size byte form. Both directions take a field's
 * position from offsetof and handle 16-bit characters low byte first, whatever the byte order of
 * the machine. The last element of a text field is forced to zero both ways, so a text ends inside
 * its field even when the input had no terminator.
 */
#include "cgw/records.h"

#include <cstring>

namespace cgw {
namespace {

template <std::size_t N>
void putWide(RecipientBytes& out, std::size_t offset, const char16_t (&field)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        char16_t c = (i == N - 1) ? 0 : field[i];
        // For example 0x00E9 is stored as E9 and then 00.
        out[offset + 2 * i] = static_cast<std::uint8_t>(c & 0xFF);
        out[offset + 2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
}

template <std::size_t N>
void putNarrow(RecipientBytes& out, std::size_t offset, const char (&field)[N]) {
    for (std::size_t i = 0; i < N; ++i) out[offset + i] = (i == N - 1) ? 0 : static_cast<std::uint8_t>(field[i]);
}

template <std::size_t N>
void getWide(const std::uint8_t* in, std::size_t offset, char16_t (&field)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        field[i] = static_cast<char16_t>(in[offset + 2 * i] | (in[offset + 2 * i + 1] << 8));
    // Overwrites whatever the bytes held in the last unit, so a field of 64 units yields at most
    // 63.
    field[N - 1] = 0;
}

template <std::size_t N>
void getNarrow(const std::uint8_t* in, std::size_t offset, char (&field)[N]) {
    for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<char>(in[offset + i]);
    field[N - 1] = 0;
}

}  // namespace

RecipientBytes encodeRecipient(const RecipientRecord& r) {
    // Starts out as zeros, which is what keeps the reserved bytes at 0.
    RecipientBytes out{};
    // reserved (offset 0) stays 0
    putWide(out, offsetof(RecipientRecord, firstName), r.firstName);
    putWide(out, offsetof(RecipientRecord, company), r.company);
    putNarrow(out, offsetof(RecipientRecord, faxNumber), r.faxNumber);
    putWide(out, offsetof(RecipientRecord, lastName), r.lastName);
    putWide(out, offsetof(RecipientRecord, department), r.department);
    putNarrow(out, offsetof(RecipientRecord, email), r.email);
    putNarrow(out, offsetof(RecipientRecord, voiceNumber), r.voiceNumber);
    return out;
}

bool decodeRecipient(const void* data, std::size_t size, RecipientRecord& r) {
    // Cleared before the checks, so refused data leaves an empty record. The size must match
    // exactly; a longer block is refused as well.
    std::memset(&r, 0, sizeof r);
    if (!data || size != kCgwRecipientRecordSize) return false;
    const auto* in = static_cast<const std::uint8_t*>(data);
    getWide(in, offsetof(RecipientRecord, firstName), r.firstName);
    getWide(in, offsetof(RecipientRecord, company), r.company);
    getNarrow(in, offsetof(RecipientRecord, faxNumber), r.faxNumber);
    getWide(in, offsetof(RecipientRecord, lastName), r.lastName);
    getWide(in, offsetof(RecipientRecord, department), r.department);
    getNarrow(in, offsetof(RecipientRecord, email), r.email);
    getNarrow(in, offsetof(RecipientRecord, voiceNumber), r.voiceNumber);
    return true;
}

}  // namespace cgw
