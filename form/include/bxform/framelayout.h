// Where the main window's controls go: the flowing layout of a recipient
// box's items, the rows of the control bar, and the minimum window size.
// Pure arithmetic in pixels, so that the widgets only move themselves.
#pragma once

#include <vector>

namespace bxform {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
};

// The box's margins (the narrow set; wide = the platform's wider set).
struct BoxMetrics {
    bool wideMargins = false;
    int edge = 1;              // the frame's edge, each side
    int scrollBarHeight = 16;  // a horizontal scroll bar
};

struct FlowResult {
    std::vector<Rect> items;  // each item's place in the box's client area
    Rect typing;              // where the typing box goes
    int height = 0;           // the box's outer height for its content
    int lines = 1;
    bool overflow = false;    // an item reaches past the width
};

// Items flow left to right and wrap like words; up to maxLines lines count
// toward the height. scrollY: the view's vertical scroll position.
FlowResult flowItems(const std::vector<Size>& items, int clientWidth, int clientHeight, int gapH, int gapV,
                     int maxLines, const BoxMetrics& metrics, int scrollY = 0);

// The control bar's constants.
inline constexpr int kBarMargin = 8;
inline constexpr int kLabelWidth = 84;
inline constexpr int kRowHeight = 21;
inline constexpr int kGap = 5;
inline constexpr int kBoxGapH = 1;
inline constexpr int kBoxGapV = 0;
inline constexpr int kBoxLines = 4;
inline constexpr int kMinFrameWidth = 520;
inline constexpr int kMinFrameHeight = 350;

// The boxes' heights are asked of a callback: given a rectangle of the
// box's width, the height the box needs.
struct BarLayout {
    Rect toButton, toBox, ccButton, ccBox;
    bool subjectShown = false;
    Rect subjectLabel, subject;
    bool attachmentsShown = false;
    Rect attachButton, attachments;
    int height = 0;
};

template <class F>
BarLayout layoutControlBar(int clientWidth, bool sms, bool hasAttachments, F boxHeight) {
    BarLayout l;
    const int boxLeft = kBarMargin + kLabelWidth + kGap;
    const int boxRight = clientWidth - kBarMargin;
    auto row = [&](Rect& label, Rect& box, int top, int which) {
        label = {kBarMargin, top, kBarMargin + kLabelWidth, top + kRowHeight};
        box = {boxLeft, top, boxRight, top};
        box.bottom = top + (which < 0 ? kRowHeight : boxHeight(which, box.width()));
        return box.bottom;
    };
    int bottom = row(l.toButton, l.toBox, kBarMargin, 0);
    bottom = row(l.ccButton, l.ccBox, bottom + kGap, 1);
    if (!sms) {
        l.subjectShown = true;
        bottom = row(l.subjectLabel, l.subject, bottom + kGap, -1);
    }
    if (hasAttachments) {
        l.attachmentsShown = true;
        bottom = row(l.attachButton, l.attachments, bottom + kGap, 2);
    }
    l.height = bottom + kBarMargin;
    return l;
}

// Which edge a drag moves.
enum class DragEdge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// Keeps a dragged rectangle at least 520 by 350, moving the dragged side.
Rect enforceMinimumSize(Rect dragged, DragEdge edge);

}  // namespace bxform
