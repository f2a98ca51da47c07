// Checks shared by the rewrites that replace a file with a copy of its
// pages: the copy must hold every page, and only pages it can carry.
#pragma once

#include "handles.h"

namespace bxpages {

// A bilevel fax page: modified Huffman or Group 4, white or black is zero.
// Any other page would be given a bilevel directory by the copy.
inline bool bilevelpage(const tiffpageinfo_s& d) {
    return (d.compression == 3 || d.compression == 4) && d.photometric <= 1;
}

// After find-next failed: true when the chain did not end there (a page
// that could not be read, or a chain that loops), so a copy would miss it.
inline bool pagesleft(int handle) {
    tifffile_s* f = slot(handle);
    return !f || f->nextifd != 0;
}

}  // namespace bxpages
