// The rules of the viewer's small dialogs without their windows: the texts
// of the page information, the range checks of the go-to-page and snap-step
// entries and the result of the save-choice buttons.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace viewer {

struct PageFacts {
    std::string fileName;
    unsigned page = 1, pageCount = 1;
    std::uint32_t fileSize = 0;
    std::time_t fileTime = 0;
    unsigned widthPixels = 0;
    float widthInches = 0;
    unsigned heightPixels = 0;
    float heightInches = 0;
    unsigned bitsPerPixel = 1;
    unsigned scalePercent = 100;
    unsigned xResolution = 0, yResolution = 0;
};

// The eighteen texts of the page information dialog by control id.
// pageFormat is viewer text 35 (page, count); normalName and fineName are
// texts 36 and 37. A size of 0 inches gives 0 dots per centimetre.
std::map<int, std::string> pageInfoTexts(const PageFacts& facts, const std::string& pageFormat,
                                         const std::string& normalName, const std::string& fineName);
// A file name of more than 39 characters: its first 3, "...", its last 34.
std::string shortenedFileName(const std::string& name);

// The go-to-page entry: the page when it is 1..count, none otherwise (the
// dialog then shows viewer text 13 with 1 and the count and stays open).
std::optional<unsigned> checkGotoPage(const std::string& entry, unsigned pageCount);
// The snap step: 10..500 inclusive.
std::optional<int> checkSnapStep(const std::string& entry);
// The save-choice dialog's result for a button: 2011 (and OK) 1, 2012 2,
// 2013 3, Cancel and closing 0.
int saveChoiceResult(int button);

}  // namespace viewer
