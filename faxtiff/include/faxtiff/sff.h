// bxpages: conversions between fax TIFF files and Structured Fax Files
// (SFF, the page format of the CAPI 2.0 fax interface, files that begin
// with "Sfff"). Lines are decoded and coded again in both directions, so
// the output is always one-dimensional modified Huffman, 1728 pixels.
//
// Both conversions build their output under a temporary name beside it and
// rename it when the whole file is written: a failure leaves an earlier
// file at the output path as it was. An output path that names the input
// file is refused, and so is a result without a page. Narrow paths are in
// the ANSI code page. Results: 0 on success, -1 on failure.
#pragma once

#include "faxtiff/bxpages.h"

// Reads an SFF file into a fax TIFF: one TIFF page per SFF page header,
// normal or fine as the header says. Line data before the first page
// header has no page to go to and is dropped, and so are lines beyond
// 100,000 on one page.
BXPAGES_API int tiffConvertSff2Tiff(const char* sffpath, const char* tiffpath);
// Writes pages firstpage..lastpage (from 1; lastpage -1 is the last page)
// of a fax TIFF as an SFF file. The document header's page count and the
// first/last markers of the page headers follow the TIFF's numbering.
// A page after the first written one that cannot be read ends the file.
BXPAGES_API int tiffConvertTiff2Sff(const char* tiffpath, const char* sffpath, int firstpage, int lastpage);
