/*
 * Looks up options written as "-name:value" or "/name:value" directly in a command line string,
 * without splitting it into arguments first. The narrow and wide entry points share one set of
 * templates. findoption tries the two lead characters, findtoken scans for a token that starts
 * with the pattern, and getoption_t cuts the value out of the text behind it. Numbers are fetched
 * as text by the same path and then converted, while switches need a token that is complete
 * without a value. Nothing is kept between calls.
 */
#include "ulvhlps/options.h"

#include <string>
#include <string_view>

#include "chars.h"
#include "ulvhlps/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// at must not be greater than text.size(): the subtraction is unsigned and would wrap. findtoken
// only passes positions inside the text.
template <class Ch>
bool sameat(std::basic_string_view<Ch> text, std::size_t at, std::basic_string_view<Ch> pattern, bool nocase) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        Ch a = text[at + i], b = pattern[i];
        if (nocase ? chars::lower(a) != chars::lower(b) : a != b) return false;
    }
    return true;
}

// Where a token of cmd begins with lead + name + sep: `end` is the place
// after it and `quote` the quotation mark that opened the token (0 when it
// began at the start or behind white space). With whole set, the token must
// also end there. end is npos when there is none.
template <class Ch>
struct Found {
    std::size_t end = std::basic_string_view<Ch>::npos;
    Ch quote = 0;
};

template <class Ch>
bool isquote(Ch c) {
    return c == Ch('"') || c == Ch('\'');
}

// Returns the first match from the left. In a.exe "-dir:C:\x y" with name dir and separator ":",
// the pattern "-dir:" matches at 7 behind the quotation mark, so end is 7 + 5 = 12, the C, and
// quote is the mark at 6.
template <class Ch>
Found<Ch> findtoken(std::basic_string_view<Ch> cmd, Ch lead, std::basic_string_view<Ch> name,
                    std::basic_string_view<Ch> sep, bool nocase, bool whole) {
    std::basic_string<Ch> pattern(1, lead);
    pattern += name;
    pattern += sep;
    for (std::size_t at = 0; at < cmd.size(); ++at) {
        Ch quote = 0;
        // A lead character inside a word starts no token, so the "-b" in "a-b" is not taken for an
        // option.
        if (at > 0 && !chars::isspace(cmd[at - 1])) {
            // Right after a quotation mark that itself opens a token, as the
            // command line quotes an argument with blanks whole.
            if (!isquote(cmd[at - 1]) || (at > 1 && !chars::isspace(cmd[at - 2]))) continue;
            quote = cmd[at - 1];
        }
        if (!sameat<Ch>(cmd, at, pattern, nocase)) continue;
        std::size_t end = at + pattern.size();
        // Keeps "-v" from matching "-verbose". A token opened by a quotation mark may also end at
        // the same mark.
        if (whole && end < cmd.size() && !chars::isspace(cmd[end]) && !(quote && cmd[end] == quote)) continue;
        return {end, quote};
    }
    return {};
}

// The whole line is searched for the dash form before any slash form is considered, so "/x:1 -x:2"
// yields 2 although the slash stands first.
template <class Ch>
Found<Ch> findoption(std::basic_string_view<Ch> cmd, std::basic_string_view<Ch> name,
                     std::basic_string_view<Ch> sep, bool nocase, bool whole) {
    Found<Ch> found = findtoken<Ch>(cmd, '-', name, sep, nocase, whole);
    if (found.end == std::basic_string_view<Ch>::npos) found = findtoken<Ch>(cmd, '/', name, sep, nocase, whole);
    return found;
}

// The result says whether the option is present, not whether a value was stored: a null out or a
// size of 0 or less still gives 1. When the option is missing, out is left untouched. A null sep
// means a colon.
template <class Ch>
int getoption_t(const Ch* cmdline, const Ch* name, Ch* out, int size, int nocase, const Ch* sep) {
    if (!cmdline || !name) return 0;
    static const Ch colon[2] = {':', 0};
    auto cmd = chars::view(cmdline);
    Found<Ch> found = findoption(cmd, chars::view(name), chars::view(sep ? sep : colon), nocase != 0, false);
    if (found.end == std::basic_string_view<Ch>::npos) return 0;
    if (!out) return 1;
    if (size <= 0) return 1;
    // Both -dir:"C:\x y" and "-dir:C:\x y" give C:\x y, but the unquoted -dir:C:\x y gives C:\x.
    // Without quotation marks only the space character ends the value, so "-n: b" gives an empty
    // one.
    std::size_t at = found.end, end;
    if (at < cmd.size() && isquote(cmd[at])) {
        Ch quote = cmd[at++];
        end = cmd.find(quote, at);
    } else if (found.quote) {
        end = cmd.find(found.quote, at);  // the token's own closing quote
    } else {
        end = cmd.find(Ch(' '), at);
    }
    // A missing closing mark or a value at the end of the line runs to the end of the text.
    if (end == std::basic_string_view<Ch>::npos) end = cmd.size();
    chars::copycut<Ch>(out, static_cast<std::size_t>(size), cmd.substr(at, end - at));
    return 1;
}

// Returns 1 whenever the option is there, even if its text is no number. A null number only asks
// for presence, and *number keeps its old content when the option is missing.
template <class Ch>
int getnumber_t(const Ch* cmdline, const Ch* name, w32::LONG* number, int nocase, const Ch* sep) {
    Ch value[hlp_options::kValueLimit] = {};
    if (!getoption_t(cmdline, name, value, hlp_options::kValueLimit, nocase, sep)) return 0;
    if (number) {
        if constexpr (std::is_same_v<Ch, char>)
            *number = hlp_text::stringtolong(value);
        else
            *number = hlp_text::stringtolongw(value);
    }
    return 1;
}

// With an empty separator and whole set, "-v" is a switch but "-v:1" is not.
template <class Ch>
int hasswitch_t(const Ch* cmdline, const Ch* name, int nocase) {
    if (!cmdline || !name) return 0;
    return findoption<Ch>(chars::view(cmdline), chars::view(name), {}, nocase != 0, true).end !=
                   std::basic_string_view<Ch>::npos
               ? 1
               : 0;
}

}  // namespace

int hlp_options::getcommandlineoption(const char* c, const char* n, char* out, int size, int nocase, const char* sep) {
    return getoption_t(c, n, out, size, nocase, sep);
}
int hlp_options::getcommandlineoptionw(const WCHAR* c, const WCHAR* n, WCHAR* out, int size, int nocase,
                                       const WCHAR* sep) {
    return getoption_t(c, n, out, size, nocase, sep);
}
// Without a size, out must have room for kValueLimit characters.
int hlp_options::getcommandlineoption(const char* c, const char* n, char* out, int nocase, const char* sep) {
    return getoption_t(c, n, out, kValueLimit, nocase, sep);
}
int hlp_options::getcommandlineoptionw(const WCHAR* c, const WCHAR* n, WCHAR* out, int nocase, const WCHAR* sep) {
    return getoption_t(c, n, out, kValueLimit, nocase, sep);
}
int hlp_options::getcommandlineoptionnumber(const char* c, const char* n, w32::LONG* number, int nocase,
                                            const char* sep) {
    return getnumber_t(c, n, number, nocase, sep);
}
int hlp_options::getcommandlineoptionnumberw(const WCHAR* c, const WCHAR* n, w32::LONG* number, int nocase,
                                             const WCHAR* sep) {
    return getnumber_t(c, n, number, nocase, sep);
}
int hlp_options::hascommandlineswitch(const char* c, const char* n, int nocase) { return hasswitch_t(c, n, nocase); }
int hlp_options::hascommandlineswitchw(const WCHAR* c, const WCHAR* n, int nocase) {
    return hasswitch_t(c, n, nocase);
}

}  // namespace ulvhlps
