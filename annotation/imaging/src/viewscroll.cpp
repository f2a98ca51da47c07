// The arithmetic of a view's scroll bars and size.
#include "viewscroll.h"

#include <algorithm>

namespace vad32qq {

// Holds the bare arithmetic of scroll positions and window sizes and keeps no state. Steps may
// truncate to zero, as linestep does for a range of 0 to 19, and scrollrule makes up for that by
// moving at least one unit per line.
int linestep(int minimum, int maximum) { return (maximum - minimum) / 20; }
int pagestep(int client) { return client / 2; }

int scrollrule(int request, int position, int minimum, int maximum, int line, int page, int thumb) {
    line = std::max(line, 1);
    page = std::max(page, 10);
    int p = position;
    switch (request) {
        case SB_LINEUP_: p -= line; break;
        case SB_LINEDOWN_: p += line; break;
        case SB_PAGEUP_: p -= page; break;
        case SB_PAGEDOWN_: p += page; break;
        case SB_THUMBPOSITION_:
        case SB_THUMBTRACK_: p = thumb; break;
        case SB_TOP_: p = minimum; break;
        case SB_BOTTOM_: p = maximum; break;
        default: break;
    }
    // std::clamp needs an upper bound no lower than its lower one, so an inverted range collapses
    // to minimum.
    return std::clamp(p, minimum, std::max(minimum, maximum));
}

windowsize storedsize(int clientwidth, int clientheight, bool vertical, bool horizontal) {
    return {clientwidth + (vertical ? scrollbar_extent : 0), clientheight + (horizontal ? scrollbar_extent : 0)};
}

}  // namespace vad32qq
