/*
 * Passes the arguments to rendertextband and its results back through plain pointers; the height
 * is stored for every result, the rows only for drawn, and the enum returns as an int.
 */
#include "textbandexport.h"

#include <algorithm>

#include "textband.h"

int bxpagestext_draw(const char16_t* text, std::size_t length, const char* fontname, int fontsize, int alignment,
                     int limit, int* height, std::uint8_t* lines) {
    bxpages::textband_s band;
    const bxpages::bandresult result =
        bxpages::rendertextband(std::u16string_view(text, length), fontname, fontsize, alignment, limit, band);
    *height = band.height;
    if (result == bxpages::bandresult::drawn) std::copy(band.lines.begin(), band.lines.end(), lines);
    return static_cast<int>(result);
}
