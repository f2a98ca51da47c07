// The page bar of the main frame without a display: which buttons a fill
// shows for a page count and a first page, where the bar moves when the
// current page leaves it, and which page a page button's command stands for.
#pragma once

#include <vector>

namespace viewer {

namespace pagebar {
inline constexpr int kBarId = 32772;
inline constexpr int kBack = 32801;      // ten pages back (image 100)
inline constexpr int kForward = 32802;   // ten pages forward (image 101)
inline constexpr int kFirstPage = 32803; // page buttons 32803..32902
inline constexpr int kLastPage = 32902;
inline constexpr int kPages = 10;        // page buttons at most
}  // namespace pagebar

struct PageBarButton {
    int command = 0;
    int image = 0;  // 0..99 the page buttons, 100 back, 101 forward
    int page = 0;   // 1-based; 0 for the shift buttons
};

struct PageBarFill {
    int first = 1;  // the first page shown
    std::vector<PageBarButton> buttons;
};

// Fills the bar: the first page moved by `shift`, taken to the start of its
// block of ten and kept so that the bar is full (at most count - 9; 1 with
// fewer than ten pages). More than ten pages get the shift buttons around
// the page buttons.
PageBarFill fillPageBar(int pageCount, int first, int shift);

// The buttons of a bar that shows `first` as it is (kept within 1 and
// count - 9): a first page the fill rule gave. A full bar's 16 of 25 pages
// is no block start; filling again from it would show 11-20, without 25.
PageBarFill pageBarButtons(int pageCount, int first);

// The first page after `page` became current: unchanged while the page is
// on the bar, else the bar filled around the page.
int pageBarFirstFor(int pageCount, int first, int page);

// The page of a page command (32803..32902): the page on the bar with that
// button (numbers wrap after 100), else command - 32802. 0 for another
// command.
int pageOfCommand(int command, int pageCount, int first);

// The command of a page's button.
inline int commandOfPage(int page) { return pagebar::kFirstPage + (page - 1) % 100; }

// The shift buttons' enabled rules.
inline bool canShiftBack(int first) { return first > 1; }
inline bool canShiftForward(int pageCount, int first) { return pageCount >= first + pagebar::kPages; }

}  // namespace viewer
