#include "tiffread.h"

#include <unistd.h>

#include <string>

#include "tiffquiet.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

TIFF* opentiffread(const char* path) {
    if (!path) return nullptr;
    const std::string name = w32::text::ansiToUtf8(path);
    const int fd = w32::files::openForReading(name);
    if (fd < 0) return nullptr;
    // Its messages count into the thread's tiffmessages_c, if any.
    TIFFOpenOptions* options = countingoptions();
    TIFF* t = options ? TIFFFdOpenExt(fd, name.c_str(), "r", options) : nullptr;
    TIFFOpenOptionsFree(options);
    if (!t) ::close(fd);  // libtiff keeps the descriptor only when it opens
    return t;
}

}  // namespace bxpages
