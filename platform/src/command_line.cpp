// The Windows command line: splitting, quoting, and the running process's own.
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "spawn.h"
#include "w32/folders.h"
#include "w32/process.h"
#include "w32/text.h"

namespace w32 {

namespace {

// Space and tab alone separate arguments; a newline stays inside one.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Parses one argument after the program token, from s[i]; leaves i after it.
std::u16string parseArgument(std::u16string_view s, std::size_t& i) {
    // Quotes switch blank-splitting off and on and may open mid-argument, so a" "b gives one
    // argument, a b, and "" gives an empty one.
    std::u16string arg;
    bool quoted = false;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (!quoted && isBlank(c)) break;
        if (c == u'\\') {
            std::size_t backslashes = 0;
            while (i < s.size() && s[i] == u'\\') ++backslashes, ++i;
            if (i < s.size() && s[i] == u'"') {
                // Backslashes pair up only in front of a quote. Three and a quote give one
                // backslash and a literal quote; two and a quote give one backslash, and the quote
                // is left for the next round to toggle quoting.
                arg.append(backslashes / 2, u'\\');
                if (backslashes % 2) arg += s[i++];  // an escaped quote
            } else {
                arg.append(backslashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
                arg += u'"';  // "" inside quotes
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        arg += c;
        ++i;
    }
    return arg;
}

void appendArguments(std::u16string_view s, std::size_t i, std::vector<std::u16string>& out) {
    // Skipping blanks first means trailing ones add no empty argument, and parseArgument then
    // starts on a non-blank, so it consumes something and the loop ends.
    for (;;) {
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) return;
        out.push_back(parseArgument(s, i));
    }
}

bool needsQuotes(std::u16string_view a) {
    // An empty argument would vanish from the line without quotes.
    return a.empty() || a.find_first_of(u" \t\n\v\"") != std::u16string_view::npos;
}

// The inverse of parseArgument.
std::u16string quoteArgument(std::u16string_view a) {
    if (!needsQuotes(a)) return std::u16string(a);
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : a) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Doubles the pending backslashes and adds one for the quote: one backslash and a quote
        // become three and a quote, which parse back to the original pair.
        if (c == u'"') out.append(2 * backslashes + 1, u'\\');
        else out.append(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    // Without doubling, a trailing backslash, as in C:\my dir\, would escape the closing quote.
    out.append(2 * backslashes, u'\\');  // before the closing quote
    out += u'"';
    return out;
}

std::u16string programToken(std::u16string_view a) {
    // The program token has no escapes when parsed, so a quote inside it cannot be expressed and
    // is dropped.
    std::u16string p;
    for (char16_t c : a)
        if (c != u'"') p += c;
    return p.empty() || p.find_first_of(u" \t") != std::u16string::npos ? u"\"" + p + u"\"" : p;
}

struct OwnCommandLine {
    std::u16string wide;
    std::string ansi;
};

const OwnCommandLine& ownCommandLine() {
    // Built once and never freed, so the pointers handed out below stay valid.
    static OwnCommandLine* line = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string raw;
        const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) raw.append(buf, static_cast<std::size_t>(n));
            close(fd);
        }
        std::vector<std::u16string> argv;
        std::size_t start = 0;
        while (start < raw.size()) {
            // The kernel ends each argument with a NUL. Two in a row give an empty argument, which
            // is kept.
            std::size_t end = raw.find('\0', start);
            if (end == std::string::npos) end = raw.size();
            argv.push_back(text::utf8ToUtf16(std::string_view(raw).substr(start, end - start)));
            start = end + 1;
        }
        line = new OwnCommandLine;
        line->wide = argvToCommandLine(argv);
        line->ansi = text::fromWide(line->wide);
    });
    return *line;
}

}  // namespace

namespace detail {
std::vector<std::u16string> splitArguments(std::u16string_view parameters) {
    std::vector<std::u16string> out;
    appendArguments(parameters, 0, out);
    return out;
}
}  // namespace detail

std::vector<std::u16string> CommandLineToArgvW(LPCWSTR commandLine) {
    const std::u16string_view s = text::view(commandLine);
    if (s.empty()) {
        char path[4096];
        // readlink adds no terminator, so its result is the length; on failure the single element
        // is empty.
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        return {text::utf8ToUtf16(std::string_view(path, n > 0 ? static_cast<std::size_t>(n) : 0))};
    }
    std::vector<std::u16string> out;
    std::u16string program;
    std::size_t i = 0;
    bool quoted = false;
    for (; i < s.size() && (quoted || !isBlank(s[i])); ++i) {
        if (s[i] == u'"') quoted = !quoted;
        else program += s[i];
    }
    out.push_back(program);
    appendArguments(s, i, out);
    return out;
}

std::u16string argvToCommandLine(const std::vector<std::u16string>& argv) {
    std::u16string line;
    for (std::size_t k = 0; k < argv.size(); ++k) {
        if (k) line += u' ';
        line += k == 0 ? programToken(argv[k]) : quoteArgument(argv[k]);
    }
    return line;
}

// Callers must neither free nor write to this shared text.
LPWSTR GetCommandLineW() { return const_cast<LPWSTR>(ownCommandLine().wide.c_str()); }
LPSTR GetCommandLineA() { return const_cast<LPSTR>(ownCommandLine().ansi.c_str()); }

}  // namespace w32
