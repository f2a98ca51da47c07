// Writing pages: the directory of an appended page, finishing a page, and
// the coded-line writers shared by the converters and the line API.
#pragma once

#include <cstdint>

#include "handles.h"
#include "lazywriter.h"

namespace bxpages {

// Patches StripByteCounts, ImageLength and RowsPerStrip of the page being
// written; false when a write failed.
bool finishpage(tifffile_s& f);

// Codes one line onto the page being written (the page's first line is
// preceded by an EOL), into the writer when given, else straight to the
// file. False when the line does not fit 2,048 bytes or the write failed.
bool writecodedline(tifffile_s& f, CLazyFileWriter* writer, const std::uint8_t* line, int linebytes, int lsbfirst);

// Codes lines first.. of a reader's page buffer onto the handle's page:
// every line (alllines) or every second one, while below last (taken
// unsigned, limited to pagelines); line first is always coded. 0 without a
// page buffer or when a write failed, else 1.
int writepagelines(int handle, const tiffpagereader_c* reader, int alllines, int first, int last);

}  // namespace bxpages
