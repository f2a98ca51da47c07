// Checks shared by the rewrites that replace a file with a copy of its
// pages: the copy must hold every page, and only pages it can carry.
#pragma once

#include <algorithm>

#include "handles.h"

namespace bxpages {

// A bilevel fax page: Group 3 or Group 4, white or black is zero. Any
// other page would be given a bilevel directory by the copy.
inline bool bilevelpage(const tiffpageinfo_s& d) {
    return (d.compression == 3 || d.compression == 4) && d.photometric <= 1;
}

// A page of one-dimensional modified Huffman lines, the only coding whose
// lines can be resynchronised and coded again one by one.
inline bool modifiedhuffmanpage(const tiffpageinfo_s& d) {
    return d.compression == 3 && (d.t4options & 3u) == 0 && d.photometric <= 1;
}

// Coded data whose lines depend on the lines before them (two-dimensional
// Group 3, Group 4): each strip starts afresh, so strips cannot be joined.
inline bool referencecoded(const tiffpageinfo_s& d) { return d.compression == 4 || (d.t4options & 1u) != 0; }

// After find-next failed: true when the chain did not end there (a page
// that could not be read, or a chain that loops), so a copy would miss it.
inline bool pagesleft(int handle) {
    tifffile_s* f = slot(handle);
    return !f || f->nextifd != 0;
}

// After find-next failed: true when the chain came back to a directory
// already read (every page was seen).
inline bool loopsback(int handle) {
    tifffile_s* f = slot(handle);
    return f && f->nextifd != 0 && std::find(f->visited.begin(), f->visited.end(), f->nextifd) != f->visited.end();
}

}  // namespace bxpages
