// The modified Huffman line decoder over a bit stream taken least
// significant bit first. Codes are recognised 12 or 13 bits at a time
// through the lookup tables and each run is filled at once. Eight or more 0 bits and a 1
// are an EOL; seven 0 bits and a 1 (an extended make-up code, not taken)
// are an invalid code. Lines are 1728 pixels, 216 bytes, set bit white.
// Lines end at their EOL; on a page coded without EOLs (they are optional:
// each line starts where the one before ended) a line ends with the
// terminating code that completes its 1728 pixels, and an EOL that follows
// it belongs to it.
#pragma once

#include <cstdint>
#include <cstring>

#include "t4tables.h"

namespace bxpages {

constexpr int kFaxPixels = 1728;
constexpr int kFaxLineBytes = 216;

enum class t4step { eol, endofdata, invalid };

// Pixels of one line gathered most significant bit first in a 64-bit word
// that is stored whole when full. At most 1728 pixels may be put: the line
// is exactly 27 words.
struct PixelWriter {
    std::uint8_t* p;
    std::uint64_t word = 0;
    int used = 0;  // pixels in word, 0..63

    void store(std::uint64_t v) {
        v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
        p += 8;
    }

    // The first n (0..32) pixels of a pattern, first pixel in bit 31.
    void pattern(std::uint32_t bits, int n) {
        const std::uint64_t v = std::uint64_t(bits) << 32;
        word |= v >> used;
        used += n;
        if (used >= 64) {
            store(word);
            used -= 64;
            word = v << (n - used);  // the pixels that did not fit
        }
    }

    // A run of one colour, any length.
    void put(int run, bool white) {
        const int room = 64 - used;
        if (run < room) {
            if (white && run > 0) word |= (~std::uint64_t(0) << (64 - run)) >> used;
            used += run;
            return;
        }
        if (white) word |= ~std::uint64_t(0) >> used;
        store(word);
        run -= room;
        if (run >= 64) {
            const std::size_t bytes = std::size_t(run >> 6) * 8;
            std::memset(p, white ? 0xFF : 0x00, bytes);
            p += bytes;
            run &= 63;
        }
        word = white && run > 0 ? ~std::uint64_t(0) << (64 - run) : 0;
        used = run;
    }
};

// The bit reservoir. Source provides bool next(const uint8_t*& p, const
// uint8_t*& end) handing out its next block of bytes (already in least
// significant bit first order), false at the end of the data. The calls work
// on a copy of the reservoir held in locals (the stores of decoded pixels
// through a byte pointer would otherwise make the compiler reload every
// member after each one) and put it back when they return.
template <class Source>
class t4bits {
public:
    explicit t4bits(Source& s)
        : src_(s), fast_(t4fastlookup()), white_(t4shortlookup(0)), black_(t4shortlookup(1)),
          longwhite_(t4lookup(0)), longblack_(t4lookup(1)) {}

    void reset() {
        held_ = {};
        eof_ = false;
    }

    // Decodes one line into out (216 bytes); pixels gets the decoded count.
    // The fast table takes whole groups of short codes at once while 12 bits
    // are held and the line has room for their pixels; everything else (long
    // codes, EOL, errors, the end of the data, the end of the line) goes one
    // code at a time through the exact path. An EOL before 1728 pixels
    // whitens the rest of the line. aligned (lines without EOLs only): each
    // line begins on a byte boundary, the bits after the one before are
    // padding.
    t4step decodeline(std::uint8_t* out, int& pixels, bool noeol = false, bool aligned = false) {
        reservoir_s b = held_;
        const t4step r = !noeol   ? decode<false, false>(b, out, pixels)
                         : aligned ? decode<true, true>(b, out, pixels)
                                   : decode<true, false>(b, out, pixels);
        held_ = b;
        return r;
    }

    // True when the data begins as an EOL does: eight or more 0 bits (no
    // code begins so) before the first 1, or nothing but 0 bits; data read
    // in the wrong bit order keeps its leading zero byte. Takes no bits.
    bool startswitheol() {
        reservoir_s b = held_;
        refill(b);
        held_ = b;
        return b.acc == 0 || __builtin_ctzll(b.acc) >= 8;
    }

    // Skips up to and including the next run of at least `minzeros` 0 bits
    // followed by a 1; false at the end of the data.
    bool skiptoeol(int minzeros) {
        reservoir_s b = held_;
        long zeros = 0;
        bool found = false;
        for (;;) {
            if (b.n == 0) refill(b);
            if (b.n == 0) break;
            if (b.acc == 0) {
                zeros += b.n;
                consume(b, b.n);
                continue;
            }
            int z = __builtin_ctzll(b.acc);
            zeros += z;
            consume(b, z + 1);
            if (zeros >= minzeros) {
                found = true;
                break;
            }
            zeros = 0;
        }
        held_ = b;
        return found;
    }

private:
    struct reservoir_s {
        std::uint64_t acc = 0;  // next bits, first in bit 0
        int n = 0;              // bits held
        const std::uint8_t* p = nullptr;
        const std::uint8_t* end = nullptr;
    };

#define BXPAGES_INLINE inline __attribute__((always_inline))
    // kNoEol: the line also ends after the terminating code that brings it
    // to 1728 pixels or more (the fast patterns then stay below 1728, so
    // that none runs on into the next line's first code). kAligned: the
    // padding up to the next byte boundary follows it.
    template <bool kNoEol, bool kAligned>
    BXPAGES_INLINE t4step decode(reservoir_s& b, std::uint8_t* out, int& pixels) {
        const t4fast_s* const fast = fast_;
        int black = 0;
        PixelWriter w{out};
        int count = 0;
        bool ended = false;  // kNoEol: the last code was terminating
        if (b.n < 32) refill(b);
        // The commonest line, all white (make-up 1728, white 0, EOL), at once
        // (with aligned lines the zeros after it may be padding).
        if (!kAligned && (b.acc & kWhiteLineMask) == whiteline_ && (b.acc >> kWhiteLineBits & 0xFF) == 0 &&
            (b.acc >> kWhiteLineBits) != 0) {
            const int zeros = __builtin_ctzll(b.acc >> kWhiteLineBits);
            consume(b, kWhiteLineBits + zeros + 1);
            std::memset(out, 0xFF, kFaxLineBytes);
            pixels = kFaxPixels;
            return t4step::eol;
        }
        for (;;) {
            if constexpr (kNoEol) {
                if (ended && count >= kFaxPixels) return endwithoutEol<kAligned>(b, count, pixels);
            }
            if (b.n < 32) refill(b);
            if (b.n >= kFastBits) [[likely]] {
                const t4fast_s e = fast[(black << kFastBits) | static_cast<int>(b.acc & ((1u << kFastBits) - 1))];
                if (e.kind == kFastPattern && count + e.pixels + (kNoEol ? 1 : 0) <= kFaxPixels) [[likely]] {
                    b.acc >>= e.bits;
                    b.n -= e.bits;
                    count += e.pixels;
                    w.pattern(e.value, e.pixels);
                    black ^= e.flip;
                    if constexpr (kNoEol) ended = true;
                    continue;
                }
                if (e.kind == kFastZeros) return endline<kNoEol>(b, w, count, pixels);
                if (e.kind == kFastRun) {
                    b.acc >>= e.bits;
                    b.n -= e.bits;
                    const int run = static_cast<int>(e.value);
                    if (count < kFaxPixels) w.put(count + run < kFaxPixels ? run : kFaxPixels - count, black == 0);
                    count += run;
                    if (count > 0x40000000) count = 0x40000000;
                    black ^= e.flip;
                    if constexpr (kNoEol) ended = e.flip != 0;
                    continue;
                }
            }
            if (b.n < kLookupBits) {
                refill(b);
                if (b.n == 0) {
                    pixels = count;
                    return t4step::endofdata;
                }
            }
            const t4lookup_s* const lut = black ? black_ : white_;
            t4lookup_s e = lut[b.acc & ((1u << kShortBits) - 1)];
            if (e.kind == kT4Longer) e = (black ? longblack_ : longwhite_)[b.acc & ((1u << kLookupBits) - 1)];
            if (e.kind == kT4Terminating || e.kind == kT4MakeUp) {
                if (e.length > b.n) {
                    pixels = count;
                    return t4step::endofdata;
                }
                consume(b, e.length);
                if (count < kFaxPixels) {
                    int run = count + e.run < kFaxPixels ? e.run : kFaxPixels - count;
                    w.put(run, black == 0);
                }
                count += e.run;
                if (count > 0x40000000) count = 0x40000000;
                if (e.kind == kT4Terminating) black ^= 1;
                if constexpr (kNoEol) ended = e.kind == kT4Terminating;
                continue;
            }
            if (e.kind == kT4Invalid) {
                pixels = count;
                // A code cut by the end of the data is the end, not an error.
                return eof_ && b.n < kLookupBits ? t4step::endofdata : t4step::invalid;
            }
            return endline<kNoEol>(b, w, count, pixels);
        }
    }

    // A line of a page without EOLs is complete; an EOL (eight or more 0
    // bits, which begin no code, and a 1) right after it, or after its
    // padding, is its own. The data comes in whole bytes from the start of
    // its strip, so the bits held beyond a byte boundary are the padding.
    template <bool kAligned>
    BXPAGES_INLINE t4step endwithoutEol(reservoir_s& b, int count, int& pixels) {
        pixels = count;
        if constexpr (kAligned) consume(b, b.n & 7);
        if (b.n < 57) refill(b);
        if (b.n >= 8 && (b.acc & 0xFF) == 0) zerorun(b);
        return t4step::eol;
    }

    // Seven or more zeros: EOL when at least eight come before a 1. On a
    // page without EOLs one can only stand where a line would begin (the
    // end of the page); within a line it is an error.
    template <bool kNoEol>
    BXPAGES_INLINE t4step endline(reservoir_s& b, PixelWriter& w, int count, int& pixels) {
        pixels = count;
        const int zeros = zerorun(b);
        if (zeros < 0) return t4step::endofdata;
        if (zeros < 8) return t4step::invalid;
        if constexpr (kNoEol) return count == 0 ? t4step::endofdata : t4step::invalid;
        if (count < kFaxPixels) w.put(kFaxPixels - count, true);
        return t4step::eol;
    }

    // Consumes a run of 0 bits and the 1 after it; the run's length, or -1
    // when the data ends first.
    BXPAGES_INLINE int zerorun(reservoir_s& b) {
        long zeros = 0;
        for (;;) {
            if (b.acc == 0) {  // a 1 already held ends the run
                if (b.n < 57) refill(b);
                if (b.n == 0) return -1;
            }
            if (b.acc == 0) {
                zeros += b.n;
                consume(b, b.n);
                continue;
            }
            int z = __builtin_ctzll(b.acc);
            zeros += z;
            consume(b, z + 1);
            return zeros > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(zeros);
        }
    }

    static BXPAGES_INLINE void consume(reservoir_s& b, int k) {
        b.acc = k >= 64 ? 0 : b.acc >> k;
        b.n -= k;
    }

    BXPAGES_INLINE void refill(reservoir_s& b) {
        while (b.n <= 56) {
            if (b.p == b.end) {
                const std::uint8_t* p = nullptr;
                const std::uint8_t* end = nullptr;
                if (eof_ || !src_.next(p, end)) {
                    eof_ = true;
                    return;
                }
                b.p = p;
                b.end = end;
                if (b.p == b.end) continue;
            }
            if (b.end - b.p >= 8) {
                // Whole bytes at once: as many as fit above the bits held.
                std::uint64_t v;
                std::memcpy(&v, b.p, 8);
                const int take = (64 - b.n) >> 3;
                const int bits = b.n + take * 8;
                b.acc |= v << b.n;
                if (bits < 64) b.acc &= (std::uint64_t(1) << bits) - 1;
                b.n = bits;
                b.p += take;
                return;
            }
            b.acc |= static_cast<std::uint64_t>(*b.p++) << b.n;
            b.n += 8;
        }
    }

#undef BXPAGES_INLINE

    // The codes of an all-white line before its EOL: make-up 1728 and white
    // 0, first bit in bit 0.
    static constexpr int kWhiteLineBits = 17;
    static constexpr std::uint64_t kWhiteLineMask = (std::uint64_t(1) << kWhiteLineBits) - 1;
    static std::uint64_t whitelinecodes() {
        const t4lsbcode_s* w = t4lsbcodes(0);
        return w[63 + kFaxPixels / 64].bits | std::uint64_t(w[0].bits) << w[63 + kFaxPixels / 64].length;
    }

    Source& src_;
    const std::uint64_t whiteline_ = whitelinecodes();
    const t4fast_s* fast_;
    const t4lookup_s* white_;
    const t4lookup_s* black_;
    const t4lookup_s* longwhite_;
    const t4lookup_s* longblack_;
    reservoir_s held_;
    bool eof_ = false;
};

}  // namespace bxpages
