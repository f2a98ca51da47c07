// bxpages: copying a fax TIFF file page by page into a new one, keeping a
// range of pages (tiffTruncate) or cutting long pages into pages of a given
// length (tiffCutLongPages).
//
// Both write the result under a temporary name beside the output and rename
// it onto the output when complete: a failed call leaves whatever was at the
// output path as it was, and an output path that names the input replaces
// the input only by a complete result. A result without pages is a failure.
// The written pages are one-dimensional modified Huffman, fill order 2,
// 1728 pixels wide.
#pragma once

#include "faxtiff/bxpages.h"

// Copies pages first..last (counted from 1) of input into output, each at
// its own resolution. 1 on success, 0 on failure (null path, input not
// readable or without a page, a page that cannot be decoded or written, no
// page in the range).
BXPAGES_API int tiffTruncate(const char* input, const char* output, std::uint32_t first, std::uint32_t last,
                             tiffprogress_f progress);

// Copies input into output, cutting every page whose page-buffer lines
// (fine spacing) exceed length x (100 + p) / 100 into pieces of exactly
// `length` lines, preferably where white and dark lines meet, and dropping
// pieces that are all white; p is the environment variable
// "CutPagesPercentage" (0 to 100, else 50). length must be above 20.
// 1 on success, 0 on failure.
BXPAGES_API int tiffCutLongPages(const char* input, const char* output, std::uint32_t length,
                                 tiffprogress_f progress);
