// The entry point of the text band module (bxpagestext.so), which draws the
// library's text bands with Pango and Cairo so that only a program that
// draws a text loads them: rendertextband's arguments and results as plain
// values. `lines` takes kBandLines x 216 bytes, written when the result is
// drawn; `height` the measured height.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
using bxpagestext_draw_f = int (*)(const char16_t* text, std::size_t length, const char* fontname, int fontsize,
                                   int alignment, int limit, int* height, std::uint8_t* lines);
__attribute__((visibility("default"))) int bxpagestext_draw(const char16_t* text, std::size_t length,
                                                            const char* fontname, int fontsize, int alignment,
                                                            int limit, int* height, std::uint8_t* lines);
}
