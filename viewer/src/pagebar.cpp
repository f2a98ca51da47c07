/*
 * Works out which page buttons a bar shows and which page a button command means. A bar starts at
 * a first page and holds at most kPages buttons, with shift buttons at the ends when there are
 * more pages. Command numbers repeat every 100 pages, so turning one back into a page needs the
 * same first page the bar was filled with.
 */
#include "viewer/pagebar.h"

#include <algorithm>

namespace viewer {

namespace {
int normalFirst(int pageCount, int first) {
    if (first <= 0) first = 1;
    // Page 25 belongs to the group starting at 21; with 23 pages the start is then pulled back to
    // 14, so the bar stays full.
    first = (first - 1) / 10 * 10 + 1;
    return std::max(1, std::min(first, pageCount > 9 ? pageCount - 9 : 1));
}
}  // namespace

PageBarFill fillPageBar(int pageCount, int first, int shift) {
    return pageBarButtons(pageCount, normalFirst(pageCount, first + shift));
}

PageBarFill pageBarButtons(int pageCount, int first) {
    PageBarFill fill;
    const int n = std::clamp(pageCount, 0, pagebar::kPages);
    fill.first = std::clamp(first, 1, std::max(1, pageCount - 9));  // never past a full bar
    const bool shifts = pageCount > pagebar::kPages;
    if (shifts) fill.buttons.push_back({pagebar::kBack, 100, 0});
    for (int i = 0; i < n; ++i) {
        const int page = fill.first + i;
        fill.buttons.push_back({commandOfPage(page), (page - 1) % 100, page});
    }
    if (shifts) fill.buttons.push_back({pagebar::kForward, 101, 0});
    return fill;
}

int pageBarFirstFor(int pageCount, int first, int page) {
    const int last = first + std::min(pageCount, pagebar::kPages) - 1;
    if (page >= first && page <= last) return first;
    // A page outside the bar moves it to that page's group; a visible one leaves it still.
    return normalFirst(pageCount, page);
}

int pageOfCommand(int command, int pageCount, int first) {
    if (command < pagebar::kFirstPage || command > pagebar::kLastPage) return 0;
    const int offset = command - pagebar::kFirstPage;
    const int n = std::min(pageCount, pagebar::kPages);
    // With pages 95 to 104 shown, offset 2 means page 103; if no visible page matches, it is read
    // as page 3.
    for (int page = first; page < first + n; ++page)
        if ((page - 1) % 100 == offset) return page;
    return command - (pagebar::kFirstPage - 1);
}

}  // namespace viewer
