// T.4 code tables, written as bit strings and turned into the encoder's and
// decoder's forms once at load.
#include "t4tables.h"

#include <cstring>

namespace bxpages {

namespace {

// A string's position gives its run and its characters give the code in sending order, so
// reordering the list changes what is coded. The white code "0111" at index 2 stands for two white
// pixels.
const char* const kWhite[91] = {
    // terminating 0..63
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100", "00111", "01000",
    "001000", "000011", "110100", "110101", "101010", "101011", "0100111", "0001100", "0001000", "0010111",
    "0000011", "0000100", "0101000", "0101011", "0010011", "0100100", "0011000", "00000010", "00000011",
    "00011010", "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000", "01011001", "01011010",
    "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
    // make-up 64..1728
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101", "01101000",
    "01100111", "011001100", "011001101", "011010010", "011010011", "011010100", "011010101", "011010110",
    "011010111", "011011000", "011011001", "011011010", "011011011", "010011000", "010011001", "010011010",
    "011000", "010011011"};

// Black has its own codes for the same runs, in the same index order as kWhite. The longest are 13
// characters, which is why the full lookup needs kLookupBits bits.
const char* const kBlack[91] = {
    // terminating 0..63
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100", "0000100", "0000101",
    "0000111", "00000100", "00000111", "000011000", "0000010111", "0000011000", "0000001000", "00001100111",
    "00001101000", "00001101100", "00000110111", "00000101000", "00000010111", "00000011000", "000011001010",
    "000011001011", "000011001100", "000011001101", "000001101000", "000001101001", "000001101010",
    "000001101011", "000011010010", "000011010011", "000011010100", "000011010101", "000011010110",
    "000011010111", "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101", "000001010010",
    "000001010011", "000000100100", "000000110111", "000000111000", "000000100111", "000000101000",
    "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111",
    // make-up 64..1728
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011", "000000110100",
    "000000110101", "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Extended make-up codes 1792..2560, both colours.
const char* const kExtended[13] = {"00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
                                   "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
                                   "000000011101", "000000011110", "000000011111"};

// The constructor fills the members in order of dependence: codes and lsb from the strings, lookup
// from those, shortlookup and fast from lookup.
struct Tables {
    t4code_s codes[2][kCodesPerColour];
    t4lsbcode_s lsb[2][kCodesPerColour];
    t4lookup_s lookup[2][1 << kLookupBits];
    t4lookup_s shortlookup[2][1 << kShortBits];
    t4fast_s fast[2][1 << kFastBits];

    Tables() {
        for (int b = 0; b < 2; ++b) {
            for (int i = 0; i < kCodesPerColour; ++i) {
                const char* s = i < 91 ? (b ? kBlack[i] : kWhite[i]) : kExtended[i - 91];
                // Make-up runs continue in steps of 64 across both lists: index 64 gives 64, 90
                // gives 27 * 64 = 1728, 91 gives 1792 and 103 gives 2560.
                std::uint16_t run = static_cast<std::uint16_t>(i < 64 ? i : (i - 63) * 64);
                auto len = static_cast<std::uint16_t>(std::strlen(s));
                std::uint16_t left = 0;
                std::uint32_t bits = 0;
                // The same string is packed from both ends: "0111" becomes 0x7000 in left and 0xE
                // in bits. Leading zeros vanish in the numbers, so the length has to be kept with
                // them.
                for (int k = 0; k < len; ++k) {
                    if (s[k] == '1') {
                        left = static_cast<std::uint16_t>(left | (0x8000u >> k));
                        bits |= 1u << k;
                    }
                }
                codes[b][i] = {left, len, run};
                lsb[b][i] = {bits, len};
            }
            // Lookup: every 13-bit index whose low `len` bits are a code's
            // bits. Extended make-up codes are not taken by the decoder.
            auto& lut = lookup[b];
            for (auto& e : lut) e = {0, 0, kT4Invalid};
            for (int i = 0; i < 91; ++i) {
                const auto& c = lsb[b][i];
                std::uint8_t kind = i < 64 ? kT4Terminating : kT4MakeUp;
                // The bits above the code belong to whatever follows, so each value of them gets
                // the same entry; a 4-bit code fills 512 of the 8192 slots. Since no code starts
                // another, two codes don't claim the same slot.
                for (std::uint32_t hi = 0; hi < (1u << (kLookupBits - c.length)); ++hi) {
                    auto idx = c.bits | (hi << c.length);
                    lut[idx] = {codes[b][i].run, static_cast<std::uint8_t>(c.length), kind};
                }
            }
            // Seven leading zeros: an EOL (eight or more zeros and a one) or
            // an extended make-up code; the decoder looks further itself.
            for (std::uint32_t hi = 0; hi < (1u << (kLookupBits - 7)); ++hi)
                lut[hi << 7] = {0, 7, kT4ZeroPrefix};
            // Here the index has its top four bits zero, but an entry of at most 9 bits depends on
            // the low 9 alone, so it can be copied. Anything else, invalid entries included,
            // becomes kT4Longer because 9 bits can't settle it.
            for (std::uint32_t i = 0; i < (1u << kShortBits); ++i) {
                const t4lookup_s& e = lut[i];
                shortlookup[b][i] = (e.kind != kT4Invalid && e.length <= kShortBits) ? e : t4lookup_s{0, 0, kT4Longer};
            }
        }
        // This waits until both colours have their lookup, as fastentry switches between the two.
        for (int b = 0; b < 2; ++b)
            for (std::uint32_t i = 0; i < (1u << kFastBits); ++i) fast[b][i] = fastentry(b, i);
    }

    // The codes wholly inside the low kFastBits bits of i, starting with
    // colour `black`. A prefix code: a code no longer than the bits left is
    // found from those bits alone, whatever the unknown bits above them.
    t4fast_s fastentry(int black, std::uint32_t i) const {
        int used = 0, pixels = 0, colour = black, codes = 0;
        std::uint32_t pattern = 0;
        for (;;) {
            // The shift brings in zeros for bits not yet known. An entry found with their help is
            // refused below, since its length passes kFastBits.
            const t4lookup_s& e = lookup[colour][(i >> used) & ((1u << kLookupBits) - 1)];
            // A make-up code ends the pattern too, because its run goes on in the same colour and
            // would upset the alternation.
            if (e.kind != kT4Terminating || used + e.length > kFastBits || pixels + e.run > 32) break;
            // The test for run 0 avoids a shift by 32, which is undefined. Two white pixels after
            // three others give 0xC0000000 >> 3 = 0x18000000; black runs just leave their bits
            // clear.
            if (colour == 0 && e.run > 0) pattern |= (~std::uint32_t(0) << (32 - e.run)) >> pixels;
            pixels += e.run;
            used += e.length;
            colour ^= 1;
            ++codes;
        }
        // For white, the bits 0111 11 0111 00 give runs of 2, 2 and 2: pattern 0xCC000000, 10 bits
        // used, 6 pixels. Three codes is odd, so flip is 1 and black comes next.
        if (codes > 0)
            return {pattern, static_cast<std::uint8_t>(used), static_cast<std::uint8_t>(pixels), kFastPattern,
                    static_cast<std::uint8_t>(codes & 1)};
        // No code fitted the pattern, so the first one is taken alone: a terminating run above 32
        // or a make-up code. After a make-up code flip stays 0, as the same colour continues;
        // 13-bit codes go to the slow path.
        const t4lookup_s& e = lookup[black][i];
        if ((e.kind == kT4Terminating || e.kind == kT4MakeUp) && e.length <= kFastBits)
            return {e.run, e.length, 0, kFastRun, static_cast<std::uint8_t>(e.kind == kT4Terminating)};
        if (e.kind == kT4ZeroPrefix) return {0, 0, 0, kFastZeros, 0};
        return {0, 0, 0, kFastSlow, 0};
    }
};

// Built on the first call, and the language makes other threads wait until it is complete. The
// pointers handed out below stay valid until the program's static objects are destroyed.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Bit k moves to bit 7 - k, so 0x06 becomes 0x60.
constexpr std::array<std::uint8_t, 256> makeReverse() {
    std::array<std::uint8_t, 256> r{};
    for (int i = 0; i < 256; ++i) {
        int v = 0;
        for (int k = 0; k < 8; ++k)
            if (i & (1 << k)) v |= 0x80 >> k;
        r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return r;
}

}  // namespace

// constinit has the table computed at compile time, so initialisers of other static objects can
// already use it.
constinit const std::array<std::uint8_t, 256> kBitReverse = makeReverse();

const t4code_s* t4codes(int black) { return tables().codes[black ? 1 : 0]; }
const t4lsbcode_s* t4lsbcodes(int black) { return tables().lsb[black ? 1 : 0]; }
const t4lookup_s* t4lookup(int black) { return tables().lookup[black ? 1 : 0]; }
const t4lookup_s* t4shortlookup(int black) { return tables().shortlookup[black ? 1 : 0]; }
// The pointer covers both colours: black's entry for index i is at (1 << kFastBits) + i.
const t4fast_s* t4fastlookup() { return tables().fast[0]; }

}  // namespace bxpages
