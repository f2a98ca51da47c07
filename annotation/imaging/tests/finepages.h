// Fine fax pages of 1728 x 2200 for the view tests: white, one of them black.
#pragma once

#include <cstddef>
#include <vector>

#include "faxfiles.h"

namespace viewtest {

inline std::vector<faxtest::Page> finepages(std::size_t count, std::size_t black) {
    std::vector<faxtest::Page> pages(count);
    for (std::size_t i = 0; i < count; ++i) {
        pages[i].width = 1728;
        pages[i].height = 2200;
        pages[i].yres = 196;
        pages[i].lines.assign(2200, i == black ? faxtest::blackruns({{0, 1728}}) : faxtest::whiteline());
    }
    return pages;
}

}  // namespace viewtest
