// Runs are found a 64-bit word at a time straight from the packed line and
// their codes gathered in a 64-bit accumulator, first bit lowest: the bytes
// come out in the least-significant-bit-first order without a reversal pass.
#include "t4encoder.h"

#include <algorithm>
#include <cstring>

#include "t4tables.h"

namespace bxpages {

namespace {

inline std::uint64_t loadbe64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// First pixel at or after pos whose colour is not `white`; nbits when none.
inline int findchange(const std::uint8_t* line, int nbytes, int nbits, int pos, bool white) {
    const std::uint8_t flip8 = white ? 0xFF : 0x00;
    int bi = pos >> 3;
    if (pos & 7) {
        unsigned v = static_cast<std::uint8_t>(line[bi] ^ flip8) & (0xFFu >> (pos & 7));
        if (v) return bi * 8 + __builtin_clz(v) - 24;
        ++bi;
    }
    const std::uint64_t flip64 = white ? ~0ull : 0ull;
    while (bi + 8 <= nbytes) {
        std::uint64_t v = loadbe64(line + bi) ^ flip64;
        if (v) return bi * 8 + __builtin_clzll(v);
        bi += 8;
    }
    while (bi < nbytes) {
        unsigned v = static_cast<std::uint8_t>(line[bi] ^ flip8);
        if (v) return bi * 8 + __builtin_clz(v) - 24;
        ++bi;
    }
    return nbits;
}

class CodeWriter {
public:
    CodeWriter(std::uint8_t* out, int size) : p_(out), end_(out + size) {}

    bool put(const t4lsbcode_s& c) {
        acc_ |= static_cast<std::uint64_t>(c.bits) << n_;
        n_ += static_cast<int>(c.length);
        if (n_ >= 32) {
            if (end_ - p_ < 4) return flushbytes(false);
            std::uint32_t w = static_cast<std::uint32_t>(acc_);
            std::memcpy(p_, &w, 4);  // little-endian: first bits first
            p_ += 4;
            acc_ >>= 32;
            n_ -= 32;
        }
        return true;
    }

    // Writes the pending bits, the last byte filled with 0.
    bool finish() { return flushbytes(true); }

    std::uint8_t* pos() const { return p_; }

private:
    bool flushbytes(bool partial) {
        while (n_ >= 8 || (partial && n_ > 0)) {
            if (p_ == end_) return false;
            *p_++ = static_cast<std::uint8_t>(acc_);
            acc_ >>= 8;
            n_ = std::max(0, n_ - 8);
        }
        return true;
    }

    std::uint8_t* p_;
    std::uint8_t* end_;
    std::uint64_t acc_ = 0;
    int n_ = 0;
};

inline bool putrun(CodeWriter& w, const t4lsbcode_s* codes, int run) {
    while (run > 2623) {
        if (!w.put(codes[103])) return false;  // 2560
        run -= 2560;
    }
    if (run > 63) {
        if (!w.put(codes[63 + run / 64])) return false;
        run %= 64;
    }
    return w.put(codes[run]);
}

}  // namespace

int T4LineEncoder(const std::uint8_t* line, int linebytes, std::uint8_t* out, int outsize, int minbytes, int eol) {
    if (!out || outsize <= 0 || linebytes < 0 || (linebytes > 0 && !line)) return 0;
    const t4lsbcode_s* white = t4lsbcodes(0);
    const t4lsbcode_s* black = t4lsbcodes(1);
    CodeWriter w(out, outsize);
    const int nbits = linebytes * 8;
    int pos = 0;
    bool iswhite = true;
    for (;;) {
        int end = findchange(line, linebytes, nbits, pos, iswhite);
        if (!putrun(w, iswhite ? white : black, end - pos)) return 0;
        if (end >= nbits) break;
        pos = end;
        iswhite = !iswhite;
    }
    if (!w.finish()) return 0;
    int len = static_cast<int>(w.pos() - out);
    if (len < minbytes) {
        if (minbytes > outsize) return 0;
        std::memset(out + len, 0, static_cast<std::size_t>(minbytes - len));
        len = minbytes;
    }
    if (eol) {
        if (outsize - len < 2) return 0;
        out[len++] = 0x00;
        out[len++] = 0x80;
    }
    return len;
}

}  // namespace bxpages
