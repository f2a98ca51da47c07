/*
 * Turns the texts that start or steer the viewer into structured requests: a command line into a
 * path and a print flag, a DDE string into a list of commands. The extension helpers serve callers
 * that choose a treatment by file type. Parsing only cuts text; whether a path exists is left to
 * the caller.
 */
#include "viewer/commandline.h"

#include <strings.h>

namespace viewer {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// Quotes removed by the shell are not put back; parseCommandLine takes all the remaining text as
// one path, so a name split at single spaces is whole again.
std::string joinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

CommandLine parseCommandLine(std::string_view text) {
    CommandLine r;
    if (text.size() >= 2 && (text[0] == '-' || text[0] == '/') && text[1] == 'p') {
        text = trim(text.substr(2));
        // The option with nothing after it is no print request: "/p " leaves the flag false and
        // the path empty.
        r.printAndExit = !text.empty();
    }
    for (char c : text)
        if (c != '"') r.path += c;
    return r;
}

// Commands read before a malformed part stay in the list although result becomes 0, so a caller
// can still run them.
DdeParse parseDdeCommands(std::string_view text) {
    static constexpr std::string_view kOpen = "[open(\"";
    static constexpr std::string_view kPrint = "[print()]";
    static constexpr std::string_view kClose = "[close()]";
    static constexpr std::string_view kExit = "[exit()]";
    DdeParse r;
    while (!text.empty()) {
        if (text.starts_with(kOpen)) {
            text.remove_prefix(kOpen.size());
            std::size_t quote = text.find('"');
            if (quote == std::string_view::npos) {
                r.result = 0;
                return r;
            }
            r.commands.push_back({DdeCommand::Kind::Open, std::string(text.substr(0, quote))});
            // The search starts at the closing quote, so a '[' inside the path is not taken for
            // the next command. In [open("a[1].tif")][print()] it finds the one before print.
            std::size_t next = text.find('[', quote);
            if (next == std::string_view::npos) return r;
            text.remove_prefix(next);
        } else if (text.starts_with(kPrint)) {
            r.commands.push_back({DdeCommand::Kind::Print, {}});
            text.remove_prefix(kPrint.size());
        } else if (text.starts_with(kClose)) {
            r.commands.push_back({DdeCommand::Kind::Close, {}});
            text.remove_prefix(kClose.size());
        } else if (text.starts_with(kExit)) {
            r.commands.push_back({DdeCommand::Kind::Exit, {}});
            text.remove_prefix(kExit.size());
        } else {
            r.result = 0;
            return r;
        }
    }
    return r;
}

std::string extensionOf(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot));
}

bool hasExtension(std::string_view path, std::string_view ext) {
    std::string own = extensionOf(path);
    // The extension is passed without its dot. The length test comes first, so an empty own
    // extension never reaches the read at c_str() + 1.
    return own.size() == ext.size() + 1 && strncasecmp(own.c_str() + 1, ext.data(), ext.size()) == 0;
}

}  // namespace viewer
