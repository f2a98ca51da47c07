// The arithmetic of a view's scroll bars and size, without a view.
#pragma once

namespace vad32qq {

// Scroll requests of a bar.
enum scrollrequest : int {
    SB_LINEUP_ = 0, SB_LINEDOWN_ = 1, SB_PAGEUP_ = 2, SB_PAGEDOWN_ = 3, SB_THUMBPOSITION_ = 4,
    SB_THUMBTRACK_ = 5, SB_TOP_ = 6, SB_BOTTOM_ = 7, SB_ENDSCROLL_ = 8
};
inline constexpr int scrollbar_extent = 15;  // a scroll bar's width in pixels

// Steps of a bar: (max - min) / 20 and half the client extent, truncated.
int linestep(int minimum, int maximum);
int pagestep(int client);
// The position after a request (line step at least 1, page step at least
// 10, clamped into the range).
int scrollrule(int request, int position, int minimum, int maximum, int line, int page, int thumb);

// The size a view keeps for a client area: the window's size with its bars
// (15 added for each bar shown).
struct windowsize {
    int width = 0, height = 0;
};
windowsize storedsize(int clientwidth, int clientheight, bool vertical, bool horizontal);

}  // namespace vad32qq
