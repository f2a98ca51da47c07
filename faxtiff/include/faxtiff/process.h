// Page processing: one fax TIFF file built from one or more input files,
// every page of every input in order, with page operations on the way
// (clean-up filter, merge of line pairs, header and footer lines) and a
// progress callback that gets a short text before and after each step.
//
// The output is written beside its path under a temporary name and renamed
// over it only when the run succeeded, so an output path that names one of
// the inputs reads the input whole and a failed run leaves whatever was at
// the output path as it was. A run that writes no page fails.
#pragma once

#include <cstdint>

#include "faxtiff/bitmap.h"
#include "faxtiff/bxpages.h"

// Operation codes of tiffop_s.
enum {
    TIFFOP_END = 0,          // ends the list
    TIFFOP_ENHANCE = 1,      // param: 0 every page, 1 normal pages only, 2 fine pages only, else none
    TIFFOP_INTERPOLATE = 2,  // param not read
    TIFFOP_HEADER = 3,       // param: a const rendertext_s*
    TIFFOP_FOOTER = 4,       // param: a const rendertext_s*
};

// One operation: a code and a parameter of pointer width.
struct tiffop_s {
    std::int32_t op;
    std::intptr_t param;
};

// inputs: paths ended by a null entry (at most 256 read); ops: ended by a
// TIFFOP_END pair (at most 256 read per page); option 0 writes
// normal-resolution pages, any other value fine ones; progress may be null.
// Fax pages are decoded, processed and coded again; JPEG (compression 7)
// pages and pages the fax engine cannot read are copied with their strips
// and tags, the operations only reported. 1 on success, 0 on failure.
// Header and footer templates expand "<page>", "<totalpages>", "<time>",
// "<date>" and "<longdate>" (any case); "|" separates pieces. A header or
// footer that cannot be drawn at all fails the run; when the reason is known
// (the text module that cannot be loaded, and why) progress gets it first.
BXPAGES_API int tiffProcessEx(const char** inputs, const char* output, const tiffop_s* ops, int option,
                              tiffprogress_f progress);
// One input. A Group 4 input is read and written page by page as 1-bit
// bitmaps with the header and footer bands laid over each page (the text as
// it stands) into a Group 4 file; the progress callback then gets only
// error texts. Any other input goes through tiffProcessEx.
BXPAGES_API int tiffProcess(const char* input, const char* output, const tiffop_s* ops, int option,
                            tiffprogress_f progress);
