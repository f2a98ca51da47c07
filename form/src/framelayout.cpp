/*
 * Computes rectangles for the form without touching any window. flowItems arranges recipient-like
 * boxes in rows, places the typing area after the last one and works out the height needed;
 * enforceMinimumSize limits a resize.
 */
#include "bxform/framelayout.h"

#include <algorithm>

namespace bxform {

FlowResult flowItems(const std::vector<Size>& items, int clientWidth, int clientHeight, int h, int v, int maxLines,
                     const BoxMetrics& m, int scrollY) {
    const int margin = m.wideMargins ? 5 : 1;
    const int vMargin = m.wideMargins ? 6 : 3;
    const int typingStart = m.wideMargins ? 3 : 1;
    const int emptyInset = m.wideMargins ? 4 : 0;
    FlowResult r;
    int needed = 0;
    Rect prev;
    for (std::size_t j = 0; j < items.size(); ++j) {
        const int w = items[j].width, ht = items[j].height;
        if (j == 0) prev = {0, 0, 0, ht + v};
        Rect slot{prev.right, prev.top, prev.right + w + h, prev.bottom};
        // The trailing gap h does not count towards the fit. With width 100, h 4, margin 1 and two
        // items 50 wide, the second would end at 104; 105 is past the limit, so it starts a new
        // row.
        if (j > 0 && slot.right - h + margin >= clientWidth) {
            slot = {0, prev.bottom, w + h, prev.bottom + ht + v};
            ++r.lines;
        }
        // Tested again after wrapping, so it catches an item too wide even for a row of its own.
        if (slot.right - h + margin >= clientWidth) r.overflow = true;
        r.items.push_back({slot.left, slot.top + v / 2, slot.left + w, slot.top + v / 2 + ht});
        // Rows past maxLines no longer add height.
        if (r.lines <= maxLines) needed = std::max(needed, slot.bottom);
        prev = slot;
    }
    if (items.empty()) {
        r.typing = {emptyInset, 0, clientWidth - emptyInset, clientHeight};
    } else {
        r.typing = {prev.right + typingStart, prev.top, clientWidth, prev.bottom};
    }
    if (r.typing.height() < 21) r.typing.bottom = r.typing.top + 21;
    // Only the typing area follows the scroll position; the item rectangles stay unscrolled.
    const int shift = scrollY == 0 ? (m.wideMargins ? 2 : 0) : -scrollY;
    r.typing.top += shift;
    r.typing.bottom += shift;
    if (r.overflow) needed += m.scrollBarHeight;
    if (needed <= 14) needed = 14;
    r.height = vMargin + 2 * m.edge + needed;
    return r;
}

// Moves the dragged edge and keeps the opposite one in place. A dimension the drag does not touch
// is left as it is.
Rect enforceMinimumSize(Rect r, DragEdge e) {
    using E = DragEdge;
    if (r.width() < kMinFrameWidth) {
        if (e == E::Left || e == E::TopLeft || e == E::BottomLeft) r.left = r.right - kMinFrameWidth;
        if (e == E::Right || e == E::TopRight || e == E::BottomRight) r.right = r.left + kMinFrameWidth;
    }
    if (r.height() < kMinFrameHeight) {
        if (e == E::Top || e == E::TopLeft || e == E::TopRight) r.top = r.bottom - kMinFrameHeight;
        if (e == E::Bottom || e == E::BottomLeft || e == E::BottomRight) r.bottom = r.top + kMinFrameHeight;
    }
    return r;
}

}  // namespace bxform
