// Fax files opened with libtiff for reading. A fax may come from a folder
// that others write: a FIFO or device in its place fails at once instead of
// stalling the open (see w32::files::openForReading).
#pragma once

#include <tiffio.h>

namespace bxpages {

// The file at an ANSI path opened read-only; null when it is no regular
// file or libtiff refuses it. TIFFClose closes it. libtiff's messages about
// it print nothing and count in the thread's tiffmessages_c (tiffquiet.h).
TIFF* opentiffread(const char* path);

}  // namespace bxpages
