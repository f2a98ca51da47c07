// The texts that bring files to the viewer: its command line and the DDE
// execute commands, parsed without acting on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// argv[1..] joined by single blanks: the command line a second start hands on.
std::string joinArguments(int argc, const char* const* argv);

struct CommandLine {
    std::string path;           // the whole text is one path, double quotes removed
    bool printAndExit = false;  // "-p" or "/p" (lower-case p) before the path
};

// "-p"/"/p" at the start is removed, blanks are trimmed from both ends and
// the print flag is set when a path remains; every double quote is then
// removed. "/P" is no switch: the text is the path.
CommandLine parseCommandLine(std::string_view text);

// One DDE execute command.
struct DdeCommand {
    enum class Kind { Open, Print, Close, Exit };
    Kind kind = Kind::Open;
    std::string path;  // Open only
};

// A DDE execute text read as far as it goes: the commands in order, then
// whether the whole text was read (result 1) or reading stopped (0) at an
// unknown command, a keyword in another case, or an open without its
// closing quote. Commands before the stop are kept: the viewer runs them.
// After an open everything up to the next "[" is skipped.
struct DdeParse {
    std::vector<DdeCommand> commands;
    int result = 1;
};
DdeParse parseDdeCommands(std::string_view text);

// Whether the extension (after the last dot of the last path element) is
// ext, compared without ASCII case.
bool hasExtension(std::string_view path, std::string_view ext);
// The extension with its dot, or "" when there is none.
std::string extensionOf(std::string_view path);

}  // namespace viewer
