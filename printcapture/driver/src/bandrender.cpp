#include "bxprint/bandrender.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace bxprint {

namespace {

inline int clampLevel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

constexpr int kNoShare = 111;  // the steps' offset: a share of 0

}  // namespace

void BandRenderer::startPage() { carry_ = false; }

bool BandRenderer::render(const std::uint8_t* src, int width, int height, std::size_t srcStride, std::uint8_t* dst,
                          std::size_t dstStride) {
    if (!src || !dst || width < 1 || height < 1 || srcStride < static_cast<std::size_t>(width) ||
        dstStride < outputRowBytes(width))
        return false;
    if (width != width_) {
        try {
            errPrev_.assign(static_cast<std::size_t>(width), 0);
            errCur_.assign(static_cast<std::size_t>(width), 0);
            loudPrev_.assign(outputRowBytes(width), 0);
            loudCur_.assign(outputRowBytes(width), 0);
        } catch (const std::bad_alloc&) {
            errPrev_.clear();
            errCur_.clear();
            loudPrev_.clear();
            loudCur_.clear();
            width_ = 0;
            carry_ = false;
            return false;
        }
        width_ = width;
        carry_ = false;
    }
    for (int y = 0; y < height; ++y) renderRow(src + y * srcStride, dst + y * dstStride);
    return true;
}

namespace {

// Share of an error, truncated toward zero as the integer division does.
inline int share(int e, int num) {
    const int p = e * num;
    return (p + ((p >> 31) & 15)) >> 4;
}

// Blocks of 8 pixels that are each white (255) or black (0) and receive no
// error, neither from the left nor from the row above, spread none either:
// their bits are the pixels themselves. That holds only where the level
// survives the contrast table and white stays above the threshold; `runs`
// says which levels may be taken this way (bit 0 white, bit 1 black).
inline bool plainBlock(const std::uint8_t* src, unsigned runs, std::uint8_t& whiteBits) {
    std::uint64_t eight;
    std::memcpy(&eight, src, sizeof eight);
    if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
    const std::uint64_t high = eight & 0x8080808080808080u;
    if (eight != (high >> 7) * 0xFF) return false;  // a level other than 0 or 255
    if ((eight != 0 && !(runs & 1u)) || (eight != ~std::uint64_t(0) && !(runs & 2u))) return false;
    // The high bits gathered into one byte, the first pixel's (lowest address) the most significant.
    whiteBits = static_cast<std::uint8_t>((((high >> 7) * 0x8040201008040201u) >> 56) & 0xFF);
    return true;
}

// One row: each pixel's level after contrast and the shares from the row
// above (in the order the row above gave them, clamped after each), then
// the diffusion along the row. ep holds the row above's errors, ec gets
// this row's. The blocks of 8 pixels that hold neither edge run without
// bounds tests; plain ones among them are written at once.
template <bool Carry, class Step>
void diffuseRow(const std::uint8_t* src, const std::uint8_t* lut, const Step* steps, const int* ep, int* ec,
                const std::uint8_t* lp, std::uint8_t* lc, int w, std::uint8_t black, unsigned runs,
                std::uint8_t* dst) {
    int right = kNoShare;  // the share from the left, offset as the steps are
    int loud = 0;          // errors of the current block ORed
    auto emit = [&](int x, int v) -> std::uint32_t {
        const Step& s = steps[v + right];
        ec[x] = s.error;
        loud |= s.error;
        right = s.right;
        return s.bit;
    };
    auto level = [&](int x) {
        int v = lut[src[x]];
        if constexpr (Carry) {
            if (x > 0) v = clampLevel(v + share(ep[x - 1], 1));
            v = clampLevel(v + share(ep[x], 5));
            if (x + 1 < w) v = clampLevel(v + share(ep[x + 1], 3));
        }
        return v;
    };
    auto levelInner = [&](int x) {
        int v = lut[src[x]];
        if constexpr (Carry) {
            v = clampLevel(v + share(ep[x - 1], 1));
            v = clampLevel(v + share(ep[x], 5));
            v = clampLevel(v + share(ep[x + 1], 3));
        }
        return v;
    };
    const int blocks = w / 8;
    for (int b = 0; b < blocks; ++b) {
        const int base = b * 8;
        std::uint32_t bits = 0;
        loud = 0;
        if (base == 0 || base + 8 >= w) {
            for (int k = 0; k < 8; ++k) bits = (bits << 1) | emit(base + k, level(base + k));
        } else {
            std::uint8_t whiteBits;
            if (right == kNoShare && runs && plainBlock(src + base, runs, whiteBits)) {
                bool quiet = true;
                if constexpr (Carry) quiet = (lp[b - 1] | lp[b] | lp[b + 1]) == 0;
                if (quiet) {
                    std::memset(ec + base, 0, 8 * sizeof *ec);
                    lc[b] = 0;
                    dst[b] = black ? static_cast<std::uint8_t>(~whiteBits) : whiteBits;
                    continue;
                }
            }
            for (int k = 0; k < 8; ++k) bits = (bits << 1) | emit(base + k, levelInner(base + k));
        }
        dst[b] = static_cast<std::uint8_t>(bits);
        lc[b] = loud != 0;
    }
    const int rest = w - blocks * 8;
    if (rest) {
        std::uint32_t bits = 0;
        loud = 0;
        for (int x = blocks * 8; x < w; ++x) bits = (bits << 1) | emit(x, level(x));
        const int pad = 8 - rest;
        // padding bits are white
        std::uint8_t byte = static_cast<std::uint8_t>(bits << pad);
        if (!black) byte |= static_cast<std::uint8_t>((1u << pad) - 1);
        dst[blocks] = byte;
        lc[blocks] = loud != 0;
    }
}

}  // namespace

void BandRenderer::renderRow(const std::uint8_t* src, std::uint8_t* dst) {
    if (!lutReady_) {
        for (int v = 0; v < 256; ++v) {
            int c = v;
            if (settings_.contrast) c = v < settings_.lowerBound ? 0 : (v >= settings_.upperBound ? 255 : v);
            lut_[v] = static_cast<std::uint8_t>(c);
        }
        const std::uint8_t black = settings_.invertPixels ? 0 : 1;
        static_assert(kShareMax == kNoShare);
        for (int i = 0; i < 256 + 2 * kShareMax; ++i) {
            const int v = clampLevel(i - kShareMax);
            const bool white = v > settings_.threshold;
            const int e = white ? v - 255 : v;
            steps_[i] = {static_cast<std::int16_t>(e), static_cast<std::uint8_t>(share(e, 7) + kShareMax),
                         static_cast<std::uint8_t>(black ^ static_cast<std::uint8_t>(white))};
        }
        lutReady_ = true;
    }
    const std::uint8_t black = settings_.invertPixels ? 0 : 1;
    const unsigned runs = (lut_[255] == 255 && settings_.threshold < 255 ? 1u : 0u) | (lut_[0] == 0 ? 2u : 0u);
    if (carry_)
        diffuseRow<true>(src, lut_, steps_, errPrev_.data(), errCur_.data(), loudPrev_.data(), loudCur_.data(),
                         width_, black, runs, dst);
    else
        diffuseRow<false>(src, lut_, steps_, errPrev_.data(), errCur_.data(), loudPrev_.data(), loudCur_.data(),
                          width_, black, runs, dst);
    errPrev_.swap(errCur_);
    loudPrev_.swap(loudCur_);
    carry_ = true;
}

}  // namespace bxprint
