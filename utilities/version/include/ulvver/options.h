// ulv_ver's command line: -machine:<name>, -parenthwnd:<number> and
// -subkey:<key> (or with '/'), found anywhere in the line, names compared
// with case; a value runs to the next blank or, quoted, to the same quote.
#pragma once

#include <string>

namespace ulvver {

struct Options {
    std::string machine;   // without '\' and '/'; empty: the local machine (at most 127 characters)
    long parentWindow = 0;  // the owner's window id; 0: none
    std::string subkey;    // one product key instead of the defaults (at most 255 characters)
};

Options parseOptions(const char* commandLine);

// The command line of a program started with argv: the arguments after the
// program joined by blanks; a value after "-name:" that holds a blank and is
// not quoted already gets double quotes, so a shell-quoted argument stays
// one value.
std::string commandLineFromArgs(int argc, const char* const* argv);

}  // namespace ulvver
