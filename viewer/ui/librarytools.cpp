#include "librarytools.h"

namespace viewerui {

int chooseAndPlace(QWidget*, viewer::CImgviewApp*, std::int16_t, LibraryKind, int, int) { return 0; }

}  // namespace viewerui
