// The modified Huffman code tables of ITU-T T.4 and the tables derived from
// them: the encoder's codes in least-significant-bit-first form, the
// decoder's lookup tables over 13 bits, and the byte bit-reversal table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bxpages {

// One code: left-aligned (first bit in bit 15), its length and run.
struct t4code_s {
    std::uint16_t code;
    std::uint16_t length;
    std::uint16_t run;
};

// 104 entries per colour: 0..63 terminating codes, 64..90 make-up codes for
// 64..1728 (entry 63 + run / 64), 91..103 the extended make-up codes for
// 1792..2560 (shared by both colours).
constexpr int kCodesPerColour = 104;
const t4code_s* t4codes(int black);

// Encoder form: the code's bits with the first bit in bit 0.
struct t4lsbcode_s {
    std::uint32_t bits;
    std::uint32_t length;
};
// Index 0..103 as above.
const t4lsbcode_s* t4lsbcodes(int black);

// Decoder: index with the next 13 bits of the stream, first bit in bit 0.
constexpr int kLookupBits = 13;
enum : std::uint8_t { kT4Invalid = 0, kT4Terminating = 1, kT4MakeUp = 2, kT4ZeroPrefix = 3, kT4Longer = 4 };
struct t4lookup_s {
    std::uint16_t run;
    std::uint8_t length;
    std::uint8_t kind;  // kT4ZeroPrefix: the first 7 bits are 0 (EOL or extended code)
};
const t4lookup_s* t4lookup(int black);
// The first level over 9 bits, small enough to stay in the cache: codes of
// up to 9 bits, kT4Longer where the 13-bit table decides.
constexpr int kShortBits = 9;
const t4lookup_s* t4shortlookup(int black);

// The decoder's fast table over the next 12 bits: as many whole terminating
// codes as fit (alternating colours, at most 32 pixels together) given as
// their pixels at once, or one longer run, or seven 0 bits (an EOL or an
// error), or a pointer to the exact path.
constexpr int kFastBits = 12;
enum : std::uint8_t { kFastSlow = 0, kFastPattern = 1, kFastRun = 2, kFastZeros = 3 };
struct t4fast_s {
    // kFastPattern: the pixels, first one in bit 31, set bit white, the
    // bits below `pixels` clear; kFastRun: the run.
    std::uint32_t value;
    std::uint8_t bits;    // code bits taken
    std::uint8_t pixels;  // kFastPattern: pixels given (0..32)
    std::uint8_t kind;
    std::uint8_t flip;  // 1 when the colour changes after the codes
};
// Both colours in one block: white's entries, then black's.
const t4fast_s* t4fastlookup();

// Entry i is i with its 8 bits in reverse order.
extern const std::array<std::uint8_t, 256> kBitReverse;

inline void reversebytes(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = kBitReverse[p[i]];
}

}  // namespace bxpages
