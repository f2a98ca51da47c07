// The modified Huffman line decoder over a bit stream taken least
// significant bit first. Codes are recognised 13 bits at a time through the
// lookup tables and each run is filled at once. Eight or more 0 bits and a 1
// are an EOL; seven 0 bits and a 1 (an extended make-up code, not taken)
// are an invalid code. Lines are 1728 pixels, 216 bytes, set bit white.
#pragma once

#include <cstdint>
#include <cstring>

#include "t4tables.h"

namespace bxpages {

constexpr int kFaxPixels = 1728;
constexpr int kFaxLineBytes = 216;

// Fills n bytes with v by 8-byte stores: runs are short, and a string
// store instruction (what memset becomes here) costs more than it fills.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) inline void fillbytes(std::uint8_t* p, std::size_t n,
                                                                                    std::uint8_t v) {
    alignas(16) static constexpr std::uint8_t ones[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    alignas(16) static constexpr std::uint8_t zeros[32] = {};
    const std::uint8_t* src = v ? ones : zeros;
    for (; n >= 32; n -= 32, p += 32) std::memcpy(p, src, 32);
    for (; n >= 8; n -= 8, p += 8) std::memcpy(p, src, 8);
    for (; n > 0; --n) *p++ = v;
}

// Sets (white) or clears the pixels [a, b) of a line.
inline void fillpixels(std::uint8_t* line, int a, int b, bool white) {
    if (a >= b) return;
    int ab = a >> 3, bb = b >> 3;
    std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (a & 7));
    std::uint8_t tail = static_cast<std::uint8_t>(0xFF00u >> (b & 7));
    if (ab == bb) {
        std::uint8_t m = head & tail;
        line[ab] = white ? (line[ab] | m) : (line[ab] & ~m);
        return;
    }
    line[ab] = white ? (line[ab] | head) : (line[ab] & ~head);
    if (bb > ab + 1) fillbytes(line + ab + 1, static_cast<std::size_t>(bb - ab - 1), white ? 0xFF : 0x00);
    if (b & 7) line[bb] = white ? (line[bb] | tail) : (line[bb] & ~tail);
}

enum class t4step { eol, endofdata, invalid };

// Pixels of one line gathered most significant bit first in a 64-bit word.
// At most 1728 pixels may be put: the line is 27 whole words.
struct PixelWriter {
    std::uint8_t* p;
    std::uint64_t word = 0;
    int used = 0;

    void put(int run, bool white) {
        while (run > 0) {
            const int room = 64 - used;
            const int k = run < room ? run : room;
            if (white) word |= (k == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << k) - 1) << (room - k));
            used += k;
            run -= k;
            if (used == 64) {
                const std::uint64_t be = __builtin_bswap64(word);
                std::memcpy(p, &be, 8);
                p += 8;
                word = 0;
                used = 0;
                if (run >= 64) {
                    const int words = run / 64;
                    fillbytes(p, std::size_t(words) * 8, white ? 0xFF : 0x00);
                    p += std::size_t(words) * 8;
                    run -= words * 64;
                }
            }
        }
    }
};

// The bit reservoir. Source provides bool next(const uint8_t*& p, const
// uint8_t*& end) handing out its next block of bytes (already in least
// significant bit first order), false at the end of the data.
template <class Source>
class t4bits {
public:
    explicit t4bits(Source& s)
        : src_(s), white_(t4shortlookup(0)), black_(t4shortlookup(1)), longwhite_(t4lookup(0)),
          longblack_(t4lookup(1)) {}

    void reset() {
        acc_ = 0;
        n_ = 0;
        p_ = end_ = nullptr;
        eof_ = false;
    }

    // Decodes one line into out (216 bytes); pixels gets the decoded count.
    // Runs go into a 64-bit word of pixels that is stored whole when full
    // (a line is exactly 27 words), long runs as whole words at once; an EOL
    // before 1728 pixels whitens the rest of the line.
    t4step decodeline(std::uint8_t* out, int& pixels) {
        const t4lookup_s* const white = white_;
        const t4lookup_s* const black = black_;
        const t4lookup_s* lut = white;
        PixelWriter w{out};
        int count = 0;
        for (;;) {
            if (n_ < kLookupBits) {
                refill();
                if (n_ == 0) {
                    pixels = count;
                    return t4step::endofdata;
                }
            }
            t4lookup_s e = lut[acc_ & ((1u << kShortBits) - 1)];
            if (e.kind == kT4Longer) e = (lut == white ? longwhite_ : longblack_)[acc_ & ((1u << kLookupBits) - 1)];
            if (e.kind == kT4Terminating || e.kind == kT4MakeUp) [[likely]] {
                if (e.length > n_) {
                    pixels = count;
                    return t4step::endofdata;
                }
                consume(e.length);
                if (count < kFaxPixels) {
                    int run = count + e.run < kFaxPixels ? e.run : kFaxPixels - count;
                    w.put(run, lut == white);
                }
                count += e.run;
                if (count > 0x40000000) count = 0x40000000;
                if (e.kind == kT4Terminating) lut = lut == white ? black : white;
                continue;
            }
            if (e.kind == kT4Invalid) {
                pixels = count;
                // A code cut by the end of the data is the end, not an error.
                return eof_ && n_ < kLookupBits ? t4step::endofdata : t4step::invalid;
            }
            // Seven or more zeros: EOL when at least eight come before a 1.
            int zeros = zerorun();
            if (zeros < 0) {
                pixels = count;
                return t4step::endofdata;
            }
            if (zeros < 8) {
                pixels = count;
                return t4step::invalid;
            }
            if (count < kFaxPixels) w.put(kFaxPixels - count, true);
            pixels = count;
            return t4step::eol;
        }
    }

    // Skips up to and including the next run of at least `minzeros` 0 bits
    // followed by a 1; false at the end of the data.
    bool skiptoeol(int minzeros) {
        long zeros = 0;
        for (;;) {
            if (n_ == 0) refill();
            if (n_ == 0) return false;
            if (acc_ == 0) {
                zeros += n_;
                consume(n_);
                continue;
            }
            int z = __builtin_ctzll(acc_);
            zeros += z;
            consume(z + 1);
            if (zeros >= minzeros) return true;
            zeros = 0;
        }
    }

private:
    // Consumes a run of 0 bits and the 1 after it; the run's length, or -1
    // when the data ends first.
    int zerorun() {
        long zeros = 0;
        for (;;) {
            if (n_ < 57) refill();
            if (n_ == 0) return -1;
            if (acc_ == 0) {
                zeros += n_;
                consume(n_);
                continue;
            }
            int z = __builtin_ctzll(acc_);
            zeros += z;
            consume(z + 1);
            return zeros > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(zeros);
        }
    }

    void consume(int k) {
        acc_ = k >= 64 ? 0 : acc_ >> k;
        n_ -= k;
    }

    void refill() {
        while (n_ <= 56) {
            if (p_ == end_) {
                if (eof_ || !src_.next(p_, end_)) {
                    eof_ = true;
                    return;
                }
                if (p_ == end_) continue;
            }
            if (end_ - p_ >= 8) {
                // Whole bytes at once: as many as fit above the bits held.
                std::uint64_t v;
                std::memcpy(&v, p_, 8);
                const int take = (64 - n_) >> 3;
                const int bits = n_ + take * 8;
                acc_ |= v << n_;
                if (bits < 64) acc_ &= (std::uint64_t(1) << bits) - 1;
                n_ = bits;
                p_ += take;
                return;
            }
            acc_ |= static_cast<std::uint64_t>(*p_++) << n_;
            n_ += 8;
        }
    }

    Source& src_;
    const t4lookup_s* white_;
    const t4lookup_s* black_;
    const t4lookup_s* longwhite_;
    const t4lookup_s* longblack_;
    std::uint64_t acc_ = 0;
    int n_ = 0;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool eof_ = false;
};

}  // namespace bxpages
