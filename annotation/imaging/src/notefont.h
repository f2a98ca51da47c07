// Text metrics of a note font, measured from the font files (fontconfig
// finds the face, FreeType measures it), as the template reader and writer
// need them: no display or GUI application is needed. Both measure at 204
// dpi: the height given is in pixels (lfHeight, negative: the character
// height without internal leading, as a LOGFONT's).
#pragma once

#include <cstdint>
#include <string>

namespace vad32qq {

struct notemetrics {
    int ascent = 0;           // tmAscent
    int descent = 0;          // tmDescent
    int height = 0;           // tmHeight
    int internalleading = 0;  // tmInternalLeading
};

struct notefont {
    std::string face;
    int height = 0;  // lfHeight in pixels (negative: character height)
    int weight = 400;
    bool italic = false;
};

// False when no font file can be had for the face (fontconfig's nearest
// match is taken for an unknown face).
bool measure(const notefont& font, notemetrics& out);

// MulDiv: a * b / c rounded half away from zero; -1 for c == 0.
int muldiv(int a, int b, int c);

// The font height whose ascent plus internal leading is `target` pixels,
// searched between -500 and 0 (the template reader's search): the lfHeight
// found and its metrics.
int fitheight(const notefont& font, int target, notemetrics& out,
              bool (*measurer)(const notefont&, notemetrics&) = measure);

}  // namespace vad32qq
