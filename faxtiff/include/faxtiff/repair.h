// bxpages: repair and diagnosis of received fax TIFF files.
//
// Recovery decodes every line and codes it again (lines with invalid codes
// are dropped), once with the bytes taken least significant bit first and,
// when that refuses more than 10 lines in 1000, once most significant bit
// first, keeping the better copy. A file is only ever replaced by one
// atomic rename of a complete copy made in its folder; on every failure it
// stays as it was and the copies are removed. Narrow paths are in the ANSI
// code page.
#pragma once

#include "faxtiff/bxpages.h"

// Results of tiffRecoverFax.
enum : int {
    kRecoverRepaired = 0,
    kRecoverFailed = 1,
    kRecoverNullPath = 6,
    kRecoverNoFile = 15,
};

// Rewrites the file in place: 0 repaired, 1 failed, 6 null path, 15 the
// file does not exist.
BXPAGES_API int tiffRecoverFax(const char* path);
// Recovery into another file, read least significant bit first when
// lsbfirst is nonzero (a page without a FillOrder tag is always read most
// significant bit first); when that copy fails or refuses more than 10
// lines in 1000, a second one is made in the other order and the better of
// the two kept, as tiffRecoverFax does. 1 written, 0 failed (no output is
// left; an output that names the input is refused; a file without a page
// fails).
BXPAGES_API int tiffRecoverFaxEx(const char* inpath, const char* outpath, int lsbfirst);
// Rewrites the file so that every page is one strip, copying the coded data
// as it is (pages with compression 3 or 4; Group 4 pages are taken). Pages
// that are not bilevel (any other compression or photometric
// interpretation), pages without data, and pages of several strips that
// cannot be joined as they are (two-dimensional, Group 4, lines without
// EOLs) are refused: the file then stays as it is. 1 rewritten, 0 failed.
BXPAGES_API int tiffUnstripify(const char* path);
// Counts the lines that decode (good) and those refused (bad) over all
// pages, at most 100,000 lines a page, and with a report path writes a
// line-by-line report there (CR LF line ends; a report path that names the
// file is refused). 1 analysed; 0 failed, also for a file without a
// readable page or a report that could not be written whole (it is then
// removed), and the counters are then left alone.
BXPAGES_API int tiffAnalyze(const char* path, unsigned* goodlines, unsigned* badlines, const char* reportpath);
