// ulv_ver's command line: -machine:<name>, -parenthwnd:<number> and
// -subkey:<key> (or with '/'), found anywhere in the line, names compared
// with case; a value runs to the next blank or, quoted, to the same quote.
// The line is the platform's command line, which quotes an argument with
// blanks whole ("-subkey:SOFTWARE\Ulv FAX & VOICE").
#pragma once

#include <string>

namespace ulvver {

struct Options {
    std::string machine;   // without '\' and '/'; empty: the local machine (at most 127 characters)
    long parentWindow = 0;  // the owner's window id; 0: none
    std::string subkey;    // one product key instead of the defaults (at most 255 characters)
};

Options parseOptions(const char* commandLine);

}  // namespace ulvver
