// Note font metrics as the engine realises note fonts: for the layers above
// the engine (the template reader and writer) that must measure a note's font
// exactly as the engine lays the note out.
#pragma once

#include <cstdint>

namespace vad32an {

// TEXTMETRIC's heights in device pixels.
struct FontHeights {
  int32_t height = 0;           // tmHeight
  int32_t ascent = 0;           // tmAscent
  int32_t descent = 0;          // tmDescent
  int32_t internalLeading = 0;  // tmInternalLeading
};

// Measures the font `face` (fontconfig's nearest match for an unknown face)
// at lfHeight `height` in device pixels (negative: the character height),
// weight and italic as a LOGFONT's. False when no font file can be had.
__attribute__((visibility("default"))) bool measureFont(const char* face, int32_t height, int32_t weight,
                                                        bool italic, FontHeights& out);

// GDI's MulDiv: a * b / c rounded half away from zero; -1 for c == 0.
__attribute__((visibility("default"))) int32_t mulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace vad32an
