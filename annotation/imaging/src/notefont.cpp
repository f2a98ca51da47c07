// Note font metrics through the engine's measuring call, so that a template
// measures a note's font exactly as the engine lays the note out.
#include "notefont.h"

#include <vad32an_font.h>

namespace vad32qq {

int muldiv(int a, int b, int c) { return vad32an::mulDiv(a, b, c); }

bool measure(const notefont& f, notemetrics& out) {
    vad32an::FontHeights h;
    // The engine's default size for height 0 is its own; the reader never asks for it.
    if (!vad32an::measureFont(f.face.c_str(), f.height == 0 ? 16 : f.height, f.weight, f.italic, h)) return false;
    out.ascent = h.ascent;
    out.descent = h.descent;
    out.height = h.height;
    out.internalleading = h.internalLeading;
    return true;
}

int fitheight(const notefont& font, int target, notemetrics& out, bool (*measurer)(const notefont&, notemetrics&)) {
    int low = -500, high = 0, mid = 0;
    notefont f = font;
    for (int steps = 0; steps < 64; ++steps) {
        const bool last = high - low < 2;
        mid = (low + high) / 2;  // truncated towards zero
        f.height = mid;
        notemetrics m;
        if (!measurer(f, m)) break;
        out = m;
        const int got = m.ascent + m.internalleading;
        if (got == target || last) break;
        // A more negative height is a bigger font.
        if (got < target) high = mid;
        else low = mid;
    }
    return mid;
}

}  // namespace vad32qq
