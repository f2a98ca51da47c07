// Conversions between narrow text in the ANSI code page, UTF-8 and UTF-16,
// through the suite's codec. Conversions never fail: characters the target
// cannot hold become '?' (narrowing) or U+FFFD (widening).
#pragma once

#include "ulvhlps/string.h"
#include "w32/types.h"

namespace ulvhlps {

struct hlp_codepage {
    // Wide text to the ANSI code page. out == null converts in place, over
    // the wide text's own (writable) buffer of 2 x (length + 1) bytes;
    // otherwise out must hold length + 2 bytes. A result longer than that
    // room is cut at a character boundary (UTF-8 can need three bytes for one
    // UTF-16 unit). The sized form writes at most size bytes including the
    // terminator. 1, or 0 for a null text (or a size of 0 or less).
    static int widetoansi(const w32::WCHAR* wide, char* out);
    static int widetoansi(const w32::WCHAR* wide, char* out, int size);
    // ANSI text to UTF-16. out == null converts in place: the narrow
    // (writable) buffer must then hold 2 x (length + 1) bytes; otherwise out
    // must hold length + 1 characters (the result never has more units than
    // the text has bytes). The sized form writes at most size characters.
    static int ansitowide(const char* narrow, w32::WCHAR* out);
    static int ansitowide(const char* narrow, w32::WCHAR* out, int size);

    // UTF-16 <-> UTF-8 as string objects; count is the number of characters
    // (bytes) to convert, -1 for the whole text; a null text gives an empty
    // string.
    static string_c widetoutf8(const w32::WCHAR* wide, int count);
    static stringw_c utf8towide(const char* utf8, int count);
};

}  // namespace ulvhlps
