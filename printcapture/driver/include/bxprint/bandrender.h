// Band rendering of the fax printer: 8-bit gray bands (0 black, 255 white)
// become 1-bit bands by optional contrast clipping and Floyd-Steinberg
// error diffusion against a threshold.
//
// Contract:
// - Every pixel of every band is processed, the last row and column too.
//   The error that a band's last row spreads downwards is kept and reaches
//   the first row of the next band, so the result of a page does not depend
//   on how it is cut into bands: it equals one pass over the whole page.
//   startPage() drops that carried error.
// - Order of the diffusion per pixel, each share truncated toward zero and
//   the receiving level clamped to 0..255 after every addition: 7/16 to the
//   right, 3/16 below-left, 5/16 below, 1/16 below-right; shares without a
//   pixel to go to are dropped.
// - A level above the threshold is white (error level - 255), else black
//   (error level). In the output a set bit is black, the most significant
//   bit of a byte first; with invertPixels set bits are white. Bits beyond
//   the width in a row's last byte are white.
// - The source band is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bxprint {

struct RenderSettings {
    std::uint8_t threshold = 127;
    std::uint8_t lowerBound = 192;  // with contrast: levels below become 0
    std::uint8_t upperBound = 225;  // with contrast: levels at or above become 255
    bool contrast = false;
    bool invertPixels = false;
};

// Bytes of one output row of `width` pixels.
inline std::size_t outputRowBytes(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

class BandRenderer {
public:
    BandRenderer() = default;
    explicit BandRenderer(const RenderSettings& settings) : settings_(settings) {}

    const RenderSettings& settings() const { return settings_; }

    // Forgets the error carried from the previous band (a new page).
    void startPage();

    // Renders `height` rows of `width` gray pixels, `srcStride` bytes apart,
    // into rows `dstStride` bytes apart (at least outputRowBytes(width)).
    // False, with nothing written, when the carry row cannot be allocated
    // or the arguments are not usable (width or height below 1, a stride
    // too small); a band of another width than the last starts a new page.
    bool render(const std::uint8_t* src, int width, int height, std::size_t srcStride, std::uint8_t* dst,
                std::size_t dstStride);

private:
    void renderRow(const std::uint8_t* src, std::uint8_t* dst);

    RenderSettings settings_;
    int width_ = 0;
    bool carry_ = false;        // errPrev_ holds the row above
    std::vector<int> errPrev_;  // errors of the row above
    std::vector<int> errCur_;
    std::vector<std::uint8_t> loudPrev_;  // per block of 8 pixels of the row above: an error not 0
    std::vector<std::uint8_t> loudCur_;
    std::uint8_t lut_[256] = {};  // contrast as a table
    // One diffusion step as a table, indexed by a pixel's level plus the share
    // from its left (offset by the largest share, 111): the output bit, the
    // error and the share for the next pixel.
    struct Step {
        std::int16_t error;
        std::uint8_t right;
        std::uint8_t bit;
    };
    static constexpr int kShareMax = 111;
    Step steps_[256 + 2 * kShareMax] = {};
    bool lutReady_ = false;
};

}  // namespace bxprint
