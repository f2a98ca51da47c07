#include "ulvhlps/options.h"

#include <string>
#include <string_view>

#include "chars.h"
#include "ulvhlps/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

template <class Ch>
bool sameat(std::basic_string_view<Ch> text, std::size_t at, std::basic_string_view<Ch> pattern, bool nocase) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        Ch a = text[at + i], b = pattern[i];
        if (nocase ? chars::lower(a) != chars::lower(b) : a != b) return false;
    }
    return true;
}

// The first place where a token of cmd begins with lead + name + sep; with
// whole set, the token must also end there. npos when there is none.
template <class Ch>
std::size_t findtoken(std::basic_string_view<Ch> cmd, Ch lead, std::basic_string_view<Ch> name,
                      std::basic_string_view<Ch> sep, bool nocase, bool whole) {
    std::basic_string<Ch> pattern(1, lead);
    pattern += name;
    pattern += sep;
    for (std::size_t at = 0; at < cmd.size(); ++at) {
        if (at > 0 && !chars::isspace(cmd[at - 1])) continue;
        if (!sameat<Ch>(cmd, at, pattern, nocase)) continue;
        std::size_t end = at + pattern.size();
        if (whole && end < cmd.size() && !chars::isspace(cmd[end])) continue;
        return end;
    }
    return std::basic_string_view<Ch>::npos;
}

template <class Ch>
std::size_t findoption(std::basic_string_view<Ch> cmd, std::basic_string_view<Ch> name,
                       std::basic_string_view<Ch> sep, bool nocase, bool whole) {
    std::size_t at = findtoken<Ch>(cmd, '-', name, sep, nocase, whole);
    if (at == std::basic_string_view<Ch>::npos) at = findtoken<Ch>(cmd, '/', name, sep, nocase, whole);
    return at;
}

template <class Ch>
int getoption_t(const Ch* cmdline, const Ch* name, Ch* out, int size, int nocase, const Ch* sep) {
    if (!cmdline || !name) return 0;
    static const Ch colon[2] = {':', 0};
    auto cmd = chars::view(cmdline);
    std::size_t at = findoption(cmd, chars::view(name), chars::view(sep ? sep : colon), nocase != 0, false);
    if (at == std::basic_string_view<Ch>::npos) return 0;
    if (!out) return 1;
    if (size <= 0) return 1;
    std::size_t end;
    if (at < cmd.size() && (cmd[at] == '"' || cmd[at] == '\'')) {
        Ch quote = cmd[at++];
        end = cmd.find(quote, at);
    } else {
        end = cmd.find(Ch(' '), at);
    }
    if (end == std::basic_string_view<Ch>::npos) end = cmd.size();
    chars::copycut<Ch>(out, static_cast<std::size_t>(size), cmd.substr(at, end - at));
    return 1;
}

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

template <class Ch>
int hasswitch_t(const Ch* cmdline, const Ch* name, int nocase) {
    if (!cmdline || !name) return 0;
    return findoption<Ch>(chars::view(cmdline), chars::view(name), {}, nocase != 0, true) !=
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
