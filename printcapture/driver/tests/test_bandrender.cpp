// The band renderer against a whole-page reference written from the
// algorithm's description, and the edge cases of thresholds, contrast and
// inversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bxprint/bandrender.h"

using bxprint::BandRenderer;
using bxprint::RenderSettings;

namespace {

// One pass over the whole page, in place, in reading order: contrast first,
// then every pixel thresholded and its error spread 7/16 right, 3/16
// below-left, 5/16 below, 1/16 below-right (each share truncated, the
// neighbour clamped after each addition; shares off the page dropped).
std::vector<std::uint8_t> reference(std::vector<std::uint8_t> page, int w, int h, const RenderSettings& s) {
    // The row index is widened to size_t before it is multiplied. The returned reference lets
    // later code change pixels that have not been visited yet.
    auto at = [&](int x, int y) -> std::uint8_t& { return page[std::size_t(y) * w + x]; };
    // The lower bound is tested first. With both bounds at 0 no value lies below the lower one and
    // every value reaches the upper one, so the whole page becomes 255.
    if (s.contrast)
        for (auto& p : page) p = p < s.lowerBound ? 0 : (p >= s.upperBound ? 255 : p);
    const std::size_t rowBytes = (w + 7) / 8;
    // The pixel loop writes only bits of x < w, so this fill decides the padding bits: clear
    // normally, set when inverted, which is white in both cases.
    std::vector<std::uint8_t> out(rowBytes * h, s.invertPixels ? 0xFF : 0x00);
    // No check for y < 0 is needed, as errors only move right or down. The cast truncates toward
    // zero: -127 * 7 / 16 = -55.56 is applied as -55, not -56.
    auto spread = [&](int x, int y, double share) {
        if (x < 0 || x >= w || y >= h) return;
        int v = at(x, y) + static_cast<int>(share);
        at(x, y) = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Read only now, after all earlier pixels have added their shares. Clamping after each
            // addition makes the visiting order part of the result.
            const int p = at(x, y);
            const bool white = p > s.threshold;
            // The error is zero or negative for a white pixel and zero or positive for a black
            // one: 200 gives -55, 100 gives 100 at threshold 127.
            const int e = white ? p - 255 : p;
            // Black pixels set their bit normally, white pixels do when inverted.
            const bool set = white == s.invertPixels;
            std::uint8_t& byte = out[y * rowBytes + x / 8];
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
            byte = set ? (byte | mask) : (byte & ~mask);
            spread(x + 1, y, e * 7 / 16.0);
            spread(x - 1, y + 1, e * 3 / 16.0);
            spread(x, y + 1, e * 5 / 16.0);
            spread(x + 1, y + 1, e * 1 / 16.0);
        }
    return out;
}

// Renders the page with a single BandRenderer in bands of random height. startPage is called once,
// before the first band, so the errors of a band's last row must be carried into the next call for
// the result to match the reference.
std::vector<std::uint8_t> renderInBands(const std::vector<std::uint8_t>& page, int w, int h, const RenderSettings& s,
                                        std::mt19937& rng) {
    const std::size_t rowBytes = (w + 7) / 8;
    // Filled with a mixed bit pattern so that bits the renderer leaves unwritten, padding
    // included, can show up in the comparison.
    std::vector<std::uint8_t> out(rowBytes * h, 0xA5);
    BandRenderer r(s);
    r.startPage();
    for (int y = 0; y < h;) {
        // Bands have 1 to 40 rows and the last is cut to what is left. A page of 97 rows therefore
        // takes at least three bands.
        int band = std::uniform_int_distribution<int>(1, 40)(rng);
        if (band > h - y) band = h - y;
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(r.render(page.data() + std::size_t(y) * w, w, band, w, out.data() + y * rowBytes, rowBytes));
        y += band;
    }
    return out;
}

std::vector<std::uint8_t> randomPage(int w, int h, std::mt19937& rng) {
    std::vector<std::uint8_t> page(std::size_t(w) * h);
    // Smooth areas, sharp edges and noise: every branch of the diffusion.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blocks of 17 by 13 pixels cycle through a horizontal ramp, a checkerboard of 250 and
            // 5, and noise. At x = 20, y = 0 the kind is (1 + 0) % 3 = 1, the checkerboard.
            int kind = (x / 17 + y / 13) % 3;
            int v = kind == 0 ? (x * 255) / w : kind == 1 ? ((x + y) % 2 ? 250 : 5)
                                                           : std::uniform_int_distribution<int>(0, 255)(rng);
            page[std::size_t(y) * w + x] = static_cast<std::uint8_t>(v);
        }
    return page;
}

// Runs of pure white and black, some shorter and some longer than 8 pixels,
// with a few gray pixels whose errors run into them from the left and from
// above.
std::vector<std::uint8_t> plainPage(int w, int h, std::mt19937& rng) {
    std::vector<std::uint8_t> page(std::size_t(w) * h);
    // oneIn draws from 41 values, so about one pixel in 41 turns gray. level leaves out 0 and 255,
    // which keeps such a pixel from being pure black or white.
    std::uniform_int_distribution<int> runLength(1, 30), oneIn(0, 40), level(1, 254);
    std::size_t i = 0;
    bool white = true;
    while (i < page.size()) {
        // Runs are laid over the page as one flat sequence, so a run may continue into the next
        // row. The last one is cut at the page's end.
        const std::size_t n = std::min<std::size_t>(runLength(rng), page.size() - i);
        for (std::size_t k = 0; k < n; ++k, ++i)
            page[i] = oneIn(rng) == 0 ? static_cast<std::uint8_t>(level(rng)) : (white ? 255 : 0);
        // White is drawn in 30 of 41 cases whatever the last run was, so neighbouring runs can
        // share a colour and join into longer ones.
        white = oneIn(rng) < 30;
    }
    return page;
}

}  // namespace

TEST(BandRender, AnyBandSplitGivesTheWholePageResult) {
    // The fixed seed repeats the same pages and splits on each run with the same standard library.
    // Adding or reordering cases shifts the draws of those that follow.
    std::mt19937 rng(20261215);
    const RenderSettings settingsList[] = {
        {},
        {100, 192, 225, false, true},
        {127, 192, 225, true, false},
        {200, 50, 240, true, true},
        {255, 192, 225, false, false},  // white is black too
        {127, 0, 0, true, false},       // black becomes white
        {250, 192, 225, false, false},  // small errors turn white pixels black
        {4, 192, 225, false, true},     // and black pixels white
    };
    // Width 1 has no neighbours at the sides, 7 stays below one byte, 64 fills its bytes exactly,
    // and 213 takes 27 bytes with 3 padding bits.
    for (const int w : {1, 7, 64, 213}) {
        for (const auto& s : settingsList) {
            const int h = 97;
            for (const bool plain : {false, true}) {
                auto page = plain ? plainPage(w, h, rng) : randomPage(w, h, rng);
                const auto expect = reference(page, w, h, s);
                // The expected page is computed once and compared with three different random
                // splits.
                for (int round = 0; round < 3; ++round)
                    ASSERT_EQ(renderInBands(page, w, h, s, rng), expect)
                        << "width " << w << " threshold " << int(s.threshold) << " contrast " << s.contrast
                        << " plain " << plain << " round " << round;
            }
        }
    }
}

// The first render runs on a fresh renderer without startPage. The second must give the same bits
// after startPage, which fails if errors from the first page's last row reach the second page's
// first row.
TEST(BandRender, SourceIsNotChangedAndStartPageDropsTheCarry) {
    std::mt19937 rng(7);
    const int w = 50, h = 20;
    auto page = randomPage(w, h, rng);
    const auto copy = page;
    const std::size_t rb = (w + 7) / 8;
    std::vector<std::uint8_t> a(rb * h), b(rb * h);
    BandRenderer r;
    ASSERT_TRUE(r.render(page.data(), w, h, w, a.data(), rb));
    EXPECT_EQ(page, copy);
    r.startPage();
    ASSERT_TRUE(r.render(page.data(), w, h, w, b.data(), rb));
    EXPECT_EQ(a, b);
}

TEST(BandRender, EdgeCases) {
    struct Case {
        const char* what;
        RenderSettings s;
        std::vector<std::uint8_t> pixels;  // one row
        std::vector<int> bits;             // 1 = set
    };
    // Thresholds are picked so that contrast decides the bit: 191 would be white at 127 and 225
    // black at 254 without it. For 224 at threshold 223 the first pixel is white with error -31,
    // passes -13 on, and leaves 211, which is black. In the row of 128s the third pixel passes
    // -42, leaving 86, black.
    const Case cases[] = {
        {"uniform white is all clear", {}, {255, 255, 255, 255}, {0, 0, 0, 0}},
        {"uniform black is all set", {}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"inverted white is all set", {127, 192, 225, false, true}, {255, 255, 255}, {1, 1, 1}},
        {"level at the threshold is black", {}, {127}, {1}},
        {"level above the threshold is white", {}, {128}, {0}},
        // 128: white, error -127, -55 to the right: 73 black, error 73, +31: 159 white...
        {"128 alternates with the diffused error", {}, {128, 128, 128, 128}, {0, 1, 0, 1}},
        {"contrast: 191 becomes black", {127, 192, 225, true, false}, {191}, {1}},
        {"contrast: 225 becomes white", {254, 192, 225, true, false}, {225}, {0}},
        {"contrast: 224 stays 224", {223, 192, 225, true, false}, {224, 224}, {0, 1}},
        {"single pixel band is processed", {}, {10}, {1}},
    };
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.pixels.size());
        std::vector<std::uint8_t> out((w + 7) / 8, 0x5A);
        BandRenderer r(c.s);
        ASSERT_TRUE(r.render(c.pixels.data(), w, 1, w, out.data(), out.size())) << c.what;
        // The leftmost pixel is the top bit of its byte, so x = 0 is shifted by 7 and x = 7 by 0.
        for (int x = 0; x < w; ++x) EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, c.bits[x]) << c.what << " x=" << x;
        // Padding bits are white.
        for (int x = w; x < int(out.size()) * 8; ++x)
            EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, c.s.invertPixels ? 1 : 0) << c.what << " pad " << x;
    }
}

// Each call has one unusable argument: no columns, no rows, a source stride of 3 for 4 pixels, a
// target stride of 2 where 17 pixels need 3 bytes, and a null source.
TEST(BandRender, RefusesUnusableArguments) {
    std::uint8_t src[4] = {}, dst[4] = {};
    BandRenderer r;
    EXPECT_FALSE(r.render(src, 0, 1, 4, dst, 4));
    EXPECT_FALSE(r.render(src, 4, 0, 4, dst, 4));
    EXPECT_FALSE(r.render(src, 4, 1, 3, dst, 4));
    EXPECT_FALSE(r.render(src, 17, 1, 17, dst, 2));
    EXPECT_FALSE(r.render(nullptr, 4, 1, 4, dst, 4));
}
