// The texts of the status bar's panes without a display: the page pane
// (text 19 with the page and the count) and the clock pane.
#pragma once

#include <ctime>
#include <string>

namespace viewer {

namespace pane {
inline constexpr int kPage = 32798;
inline constexpr int kZoom = 32799;
inline constexpr int kClock = 32800;
}  // namespace pane

// The format's first two "%d" take the page and the count; a format with
// fewer takes what it has.
std::u16string pageText(const std::u16string& format, int page, int count);

// The local time as "%m/%d/%y %I:%M" followed by "%p" in lower case
// ("03/07/26 09:05am").
std::string clockText(const std::tm& local);

}  // namespace viewer
