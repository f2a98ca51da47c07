#include "chars.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace ulvhlps::chars {

namespace {
// A process-wide Unicode locale for wide case mapping, independent of the
// program's own setlocale.
locale_t unicodeLocale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}
}  // namespace

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

w32::WCHAR lower(w32::WCHAR c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<w32::WCHAR>(c + ('a' - 'A')) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;  // halves of a pair map to themselves
    locale_t loc = unicodeLocale();
    if (!loc) return c;
    wint_t l = towlower_l(static_cast<wint_t>(c), loc);
    return l <= 0xFFFF ? static_cast<w32::WCHAR>(l) : c;
}

}  // namespace ulvhlps::chars
