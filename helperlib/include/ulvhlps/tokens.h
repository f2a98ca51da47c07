// Fields of separated texts: tokens between separator characters and fields
// of comma-separated lines.
//
// Contract: results are 1 (field found and copied) or 0; the output holds
// size characters including the terminator and a longer field is cut at a
// character boundary. Null pointers or a size of 0 or less give 0 and touch
// nothing.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_tokens {
    // Token n (from 0) of text, between separator characters sep. When the
    // text has fewer than n separators the whole output is zeroed and the
    // result is 0.
    static int gettoken(char* out, int size, const char* text, int n, char sep);
    static int gettokenw(w32::WCHAR* out, int size, const w32::WCHAR* text, int n, w32::WCHAR sep);

    // Field n (from 1) of a comma-separated line. Blanks in front of a field
    // are skipped; a field that starts with a double or single quotation
    // mark runs to the next mark of the same kind (commas inside belong to
    // it) and comes back without the marks; blanks at the end of an unquoted
    // field are kept. 0 (output empty) when the line ends before field n.
    static int getcsvfield(const char* line, int n, char* out, int size);
    static int getcsvfieldw(const w32::WCHAR* line, int n, w32::WCHAR* out, int size);
};

}  // namespace ulvhlps
