#include "bxprint/bandrender.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace bxprint {

namespace {

inline int clampLevel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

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
        } catch (const std::bad_alloc&) {
            errPrev_.clear();
            errCur_.clear();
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

// One row: each pixel's level after contrast and the shares from the row
// above (in the order the row above gave them, clamped after each), then
// the diffusion along the row. ep holds the row above's errors, ec gets
// this row's. The blocks of 8 pixels that hold neither edge run without
// bounds tests.
template <bool Carry>
void diffuseRow(const std::uint8_t* src, const std::uint8_t* lut, const int* ep, int* ec, int w, int threshold,
                std::uint8_t black, std::uint8_t* dst) {
    int right = 0;
    auto emit = [&](int x, int v) -> std::uint32_t {
        v = clampLevel(v + right);
        const bool white = v > threshold;
        const int e = white ? v - 255 : v;
        ec[x] = e;
        right = share(e, 7);
        return static_cast<std::uint32_t>(black ^ static_cast<std::uint8_t>(white));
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
        if (base == 0 || base + 8 >= w) {
            for (int k = 0; k < 8; ++k) bits = (bits << 1) | emit(base + k, level(base + k));
        } else {
            for (int k = 0; k < 8; ++k) bits = (bits << 1) | emit(base + k, levelInner(base + k));
        }
        dst[b] = static_cast<std::uint8_t>(bits);
    }
    const int rest = w - blocks * 8;
    if (rest) {
        std::uint32_t bits = 0;
        for (int x = blocks * 8; x < w; ++x) bits = (bits << 1) | emit(x, level(x));
        const int pad = 8 - rest;
        // padding bits are white
        std::uint8_t byte = static_cast<std::uint8_t>(bits << pad);
        if (!black) byte |= static_cast<std::uint8_t>((1u << pad) - 1);
        dst[blocks] = byte;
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
        lutReady_ = true;
    }
    const std::uint8_t black = settings_.invertPixels ? 0 : 1;
    if (carry_) diffuseRow<true>(src, lut_, errPrev_.data(), errCur_.data(), width_, settings_.threshold, black, dst);
    else diffuseRow<false>(src, lut_, errPrev_.data(), errCur_.data(), width_, settings_.threshold, black, dst);
    errPrev_.swap(errCur_);
    carry_ = true;
}

}  // namespace bxprint
