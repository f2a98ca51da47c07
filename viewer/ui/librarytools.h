// The stamp and template field tools: the library dialog, then the chosen
// library item handed to the view as its drop box, which the view's next
// click places on the page.
#pragma once

#include <cstdint>

#include "dialogs/dialogsupport.h"

class QWidget;

namespace viewer {
class CImgviewApp;
}

namespace viewerui {

enum class LibraryKind { Stamp, Field };

// 0 when cancelled (or when the library or the record could not be read, which
// the user is told), else the chosen record's index; on success the view's next
// click places it.
// The page size (hundredths of an inch) limits a stamp's size; a field takes none.
int chooseAndPlace(QWidget* parent, viewer::CImgviewApp* app, std::int16_t view, LibraryKind kind,
                   int pageWidthHundredths, int pageHeightHundredths);
// The same with the texts, the start-up's library path and the program folder given.
int chooseAndPlace(QWidget* parent, const LibraryContext& context, std::int16_t view, LibraryKind kind,
                   int pageWidthHundredths, int pageHeightHundredths);

}  // namespace viewerui
