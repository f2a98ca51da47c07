// The first page of the document a program is about to show, read while the
// program starts its windows: on a thread of its own, through the same
// readers as any display of it. The first display of that page by an image
// opened later on the same file, unchanged since (its device, inode, size
// and times), takes the page read instead of reading it again; any other
// file, or the file changed, is read as ever. Bilevel TIFF pages only (a fax
// page is half a megabyte); anything else is read when it is shown.
#pragma once

#include <string>

#include "ulvimaging/handles.h"

namespace ulvimaging {

// Begins reading the first page of the file at `path`. One read at a time:
// a call while one is under way does nothing; a page read before and not
// yet shown is let go.
ULVIMAGING_CLASS void readahead(const std::string& path);

// Whether a page read ahead waits for its display, once the read under way
// has ended.
ULVIMAGING_CLASS bool readaheadkept();

}  // namespace ulvimaging
