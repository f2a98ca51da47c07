// Options and switches of a command line: -name:value or /name:value (any
// separator, or none), the value running to the next blank or enclosed in
// double or single quotation marks; switches -name or /name.
//
// Contract:
// - An option or switch counts only at the start of a token (the start of
//   the command line, behind white space, or right after a quotation mark
//   that opens a token, as in "-subkey:A B"), so text inside a path or a file
//   name ("/home/r", "report-sms.txt") is never taken for one. A switch must
//   also end its token: "/run/x" is not the switch r, and neither is -reset.
// - In a token opened by a quotation mark, an unquoted value runs up to the
//   same mark.
// - The '-' form is looked for first, then the '/' form. With the case flag
//   set, names compare without regard to ASCII case.
// - Results: 1 when present, else 0 (outputs untouched). Null command lines
//   or names give 0.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_options {
    // Longest value, with its terminator, that the forms without a size copy.
    static constexpr int kValueLimit = 256;

    // The option's value is copied to out (when given), cut to size
    // characters including the terminator; the form without a size cuts it
    // to kValueLimit. sep null means ":"; an empty separator lets the value
    // follow the name directly.
    static int getcommandlineoption(const char* cmdline, const char* name, char* out, int size, int nocase,
                                    const char* sep);
    static int getcommandlineoptionw(const w32::WCHAR* cmdline, const w32::WCHAR* name, w32::WCHAR* out, int size,
                                     int nocase, const w32::WCHAR* sep);
    static int getcommandlineoption(const char* cmdline, const char* name, char* out, int nocase, const char* sep);
    static int getcommandlineoptionw(const w32::WCHAR* cmdline, const w32::WCHAR* name, w32::WCHAR* out, int nocase,
                                     const w32::WCHAR* sep);

    // The option's value (at most 255 characters) with only its digits kept,
    // read as a decimal number into *number (0 without digits) when number
    // is given.
    static int getcommandlineoptionnumber(const char* cmdline, const char* name, w32::LONG* number, int nocase,
                                          const char* sep);
    static int getcommandlineoptionnumberw(const w32::WCHAR* cmdline, const w32::WCHAR* name, w32::LONG* number,
                                           int nocase, const w32::WCHAR* sep);

    // 1 when a token of the command line is -name or /name.
    static int hascommandlineswitch(const char* cmdline, const char* name, int nocase);
    static int hascommandlineswitchw(const w32::WCHAR* cmdline, const w32::WCHAR* name, int nocase);
};

}  // namespace ulvhlps
