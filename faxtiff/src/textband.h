// Text bands for headers, footers and the bitmap classes: a text laid out
// within 1728 pixels (word wrap, tab expansion, left, right or centred),
// measured, and drawn black on white into a 1-bit band of 200 lines with
// Pango/Cairo, so that programs without a display can draw it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bxpages {

constexpr int kBandWidth = 1728;
constexpr int kBandLines = 200;
// The dots per inch a screen reports, which turn points into pixels.
constexpr int kBandDotsPerInch = 96;

enum class bandresult { drawn, toohigh, nosurface, nofont };

struct textband_s {
    int height = 0;                  // measured height of the laid-out text
    std::vector<std::uint8_t> lines; // kBandLines x 216 bytes, set bit white
    std::string why;                 // nosurface: what could not be had, when more is known
};

// Lays the text out and measures it; when the height is below `limit` it
// is drawn into out.lines (rows past the band are cut), else toohigh with
// only out.height set. The font's cell height (ascent plus descent) is
// fontsize points at kBandDotsPerInch, as a character height is.
bandresult rendertextband(std::u16string_view text, const char* fontname, int fontsize, int alignment, int limit,
                          textband_s& out);

}  // namespace bxpages
