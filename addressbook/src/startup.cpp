/*
 * Turns start-up input into what the program needs: the parent window from the command line, the
 * text direction from the language name, and the paths of the resource module and help file. The
 * functions are independent and keep no state.
 */
#include "bxbook/startup.h"

#include "bxbook/nocase.h"
#include "ulvhlps/options.h"
#include "w32/file.h"

namespace bxbook {

ParentOption parseParentWindow(const std::u16string& commandLine) {
    ParentOption o;
    w32::WCHAR value[ulvhlps::hlp_options::kValueLimit] = {};
    if (!ulvhlps::hlp_options::getcommandlineoptionw(commandLine.c_str(), u"parenthwnd", value,
                                                     ulvhlps::hlp_options::kValueLimit, 1, nullptr))
        return o;
    // From here on the option is present, so each early return reports it as unusable rather than
    // absent.
    o.kind = ParentOption::Invalid;
    std::u16string_view v(value);
    // Ten digits suffice for 2147483647 and cannot overflow the 64-bit sum.
    if (v.empty() || v.size() > 10) return o;
    long long n = 0;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') return o;
        n = n * 10 + (c - u'0');
    }
    if (n <= 0 || n > 0x7FFFFFFF) return o;
    o.kind = ParentOption::Window;
    o.id = static_cast<w32::LONG>(n);
    return o;
}

bool isRightToLeft(const std::string& language) {
    std::u16string wide(language.begin(), language.end());
    return equalNoCase(wide, u"arabic");
}

std::u16string resourceModulePath(const std::u16string& programPath) {
    std::size_t slash = programPath.find_last_of(u'/');
    std::size_t dot = programPath.find_last_of(u'.');
    std::u16string base = programPath;
    // A dot counts only after the last slash: "/opt/v1.2/book" becomes "/opt/v1.2/bookres.dll".
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) base.resize(dot);
    return base + u"res.dll";
}

std::u16string helpFile(const std::u16string& programFolder) {
    for (const char16_t* name : {u"vorezazuz.chm", u"kvnclient.chm", u"kvxclient.chm"}) {
        std::u16string path = programFolder + u"/" + name;
        if (path.size() >= 260) continue;
        if (w32::GetFileAttributesW(path.c_str()) != w32::INVALID_FILE_ATTRIBUTES) return path;
    }
    return {};
}

}  // namespace bxbook
