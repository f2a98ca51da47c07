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

void BandRenderer::renderRow(const std::uint8_t* src, std::uint8_t* dst) {
    const int w = width_;
    const int threshold = settings_.threshold;
    const int lb = settings_.lowerBound, ub = settings_.upperBound;
    const bool contrast = settings_.contrast;
    const std::uint8_t black = settings_.invertPixels ? 0 : 1;
    const int* ep = errPrev_.data();
    int* ec = errCur_.data();
    const bool carry = carry_;

    int right = 0;  // the right share of the pixel before
    std::uint8_t byte = 0;
    int x = 0;
    for (; x < w; ++x) {
        int v = src[x];
        if (contrast) v = v < lb ? 0 : (v >= ub ? 255 : v);
        if (carry) {
            if (x > 0) v = clampLevel(v + ep[x - 1] / 16);
            v = clampLevel(v + ep[x] * 5 / 16);
            if (x + 1 < w) v = clampLevel(v + ep[x + 1] * 3 / 16);
        }
        if (x > 0) v = clampLevel(v + right);
        int e;
        std::uint8_t bit;
        if (v > threshold) {
            e = v - 255;
            bit = black ^ 1;
        } else {
            e = v;
            bit = black;
        }
        ec[x] = e;
        right = e * 7 / 16;
        byte = static_cast<std::uint8_t>((byte << 1) | bit);
        if ((x & 7) == 7) {
            dst[x >> 3] = byte;
            byte = 0;
        }
    }
    if (x & 7) {
        const int pad = 8 - (x & 7);
        // padding bits are white
        byte = static_cast<std::uint8_t>(byte << pad);
        if (!black) byte |= static_cast<std::uint8_t>((1u << pad) - 1);
        dst[x >> 3] = byte;
    }
    errPrev_.swap(errCur_);
    carry_ = true;
}

}  // namespace bxprint
