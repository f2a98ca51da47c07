// Text editing in the caller's buffer and text inspection. Narrow text is
// ANSI, wide text UTF-16; lengths count characters of the function's width.
//
// Contract:
// - White space is the C locale's: blank, tab, line feed, vertical tab, form
//   feed, carriage return. Letters are A-Z and a-z, digits 0-9.
// - Case-insensitive searches fold ASCII letters in narrow text and every
//   UTF-16 unit by the Unicode simple mapping in wide text; found positions
//   point into the caller's text.
// - A null or empty text is left alone (results 0 or null); a null set of
//   characters changes nothing. Sized forms never write past their size.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_text {
    static void trimleft(char* text);
    static void trimleftw(w32::WCHAR* text);
    static void trimright(char* text);
    static void trimrightw(w32::WCHAR* text);
    static void trim(char* text);
    static void trimw(w32::WCHAR* text);
    static void removewhitespace(char* text);
    static void removewhitespacew(w32::WCHAR* text);
    static void keepdigits(char* text);
    static void keepdigitsw(w32::WCHAR* text);
    static void keepletters(char* text);
    static void keeplettersw(w32::WCHAR* text);
    // Keeps only / removes every character that occurs in set.
    static void keepchars(char* text, const char* set);
    static void keepcharsw(w32::WCHAR* text, const w32::WCHAR* set);
    static void removechars(char* text, const char* set);
    static void removecharsw(w32::WCHAR* text, const w32::WCHAR* set);
    // Removes the first n characters (n above 0); n beyond the length leaves
    // an empty text.
    static void cutleft(char* text, int n);
    static void cutleftw(w32::WCHAR* text, int n);
    // Moves the text n characters to the right and zeroes the first n (the
    // text reads as empty until the caller fills them). The unsized form
    // needs room for n more characters; the sized one returns 0 (nothing
    // changed) when length + n + 1 exceeds size, else 1.
    static void makeroomleft(char* text, int n);
    static void makeroomleftw(w32::WCHAR* text, int n);
    static int makeroomleft(char* text, int n, int size);
    static int makeroomleftw(w32::WCHAR* text, int n, int size);

    // 1 when the pointer is null or the text is empty.
    static int isempty(const char* text);
    static int isemptyw(const w32::WCHAR* text);
    static int countchar(const char* text, char c);
    static int countcharw(const w32::WCHAR* text, w32::WCHAR c);
    static int containsletter(const char* text);
    static int containsletterw(const w32::WCHAR* text);
    // The decimal number written by the text's digits alone ("a1b2" -> 12);
    // 0 without digits, 2,147,483,647 when larger.
    static w32::LONG stringtolong(const char* text);
    static w32::LONG stringtolongw(const w32::WCHAR* text);
    // 1 when both have the same length and each character equals the
    // pattern's or the pattern has '?' there; case counts.
    static int matchpattern(const char* text, const char* pattern);
    static int matchpatternw(const w32::WCHAR* text, const w32::WCHAR* pattern);
    // The first case-insensitive occurrence of part in text, or null.
    static const char* findnocase(const char* text, const char* part);
    static const w32::WCHAR* findnocasew(const w32::WCHAR* text, const w32::WCHAR* part);
    static char* findnocase(char* text, const char* part);
    static w32::WCHAR* findnocasew(w32::WCHAR* text, const w32::WCHAR* part);
    // Replaces the first case-insensitive occurrence of part (not empty) in
    // the buffer of size characters; the result is cut to fit. 1 when
    // replaced, 0 when part does not occur (nothing changes).
    static int replacenocase(char* buffer, int size, const char* part, const char* replacement);
    static int replacenocasew(w32::WCHAR* buffer, int size, const w32::WCHAR* part, const w32::WCHAR* replacement);
};

}  // namespace ulvhlps
