/*
 * Changes and compares UTF-16 text without regard to case, one code unit at a time, so lengths
 * stay the same. ASCII is mapped by arithmetic, other units through one shared locale.
 */
#include "bxbook/nocase.h"

#include <locale.h>
#include <wctype.h>

namespace bxbook {

namespace {

locale_t utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Without C.UTF-8, a copy of the global locale decides the case of non-ASCII letters.
        return l ? l : duplocale(LC_GLOBAL_LOCALE);
    }();
    return loc;
}

}  // namespace

char16_t toLowerUnit(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    // Half of a surrogate pair is no character by itself, so it stays as it is.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    wint_t r = towlower_l(static_cast<wint_t>(c), utf8Locale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t toUpperUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    wint_t r = towupper_l(static_cast<wint_t>(c), utf8Locale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

int compareNoCase(std::u16string_view a, std::u16string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = toLowerUnit(a[i]), y = toLowerUnit(b[i]);
        // The lower-case units decide: "B" against "a" compares 0x62 with 0x61 and gives 1.
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common start the shorter text sorts first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.size() > text.size()) return false;
    // Folds to upper case, unlike compareNoCase, so letters sharing only their upper form match
    // here alone.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (toUpperUnit(text[i]) != toUpperUnit(prefix[i])) return false;
    return true;
}

std::u16string toUpper(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = toUpperUnit(c);
    return out;
}

}  // namespace bxbook
