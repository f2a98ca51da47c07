/*
 * Edits and searches zero-terminated text, mostly in place, for both char and WCHAR. The templates
 * hold the logic and the public functions only choose the character type, so a change to a
 * template alters both versions. Null text is accepted throughout: edits do nothing and queries
 * give 0 or null, except that the emptiness tests count it as empty.
 */
#include "ulvhlps/text.h"

#include <climits>
#include <cstring>
#include <string>

#include "chars.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// Keeps the characters for which keep() is true, in order.
template <class Ch, class Keep>
void filter(Ch* text, Keep keep) {
    if (!text) return;
    // The write position never passes the read position, so no character is overwritten before it
    // has been examined.
    Ch* out = text;
    for (const Ch* in = text; *in; ++in)
        if (keep(*in)) *out++ = *in;
    *out = 0;
}

template <class Ch>
bool inset(const Ch* set, Ch c) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

template <class Ch>
void trimleft_t(Ch* text) {
    if (!text) return;
    std::size_t skip = 0;
    while (text[skip] && chars::isspace(text[skip])) ++skip;
    // The ranges overlap, hence memmove, and the extra 1 carries the terminator. For two spaces
    // and "ab", skip is 2 and three characters move.
    if (skip) std::memmove(text, text + skip, (chars::len(text + skip) + 1) * sizeof(Ch));
}

template <class Ch>
void trimright_t(Ch* text) {
    if (!text) return;
    std::size_t n = chars::len(text);
    while (n > 0 && chars::isspace(text[n - 1])) --n;
    text[n] = 0;
}

template <class Ch>
void cutleft_t(Ch* text, int n) {
    if (!text || n <= 0) return;
    std::size_t len = chars::len(text);
    // The cut is limited to the length: 5 characters off "abc" cuts 3, and only the terminator
    // moves, leaving empty text.
    std::size_t cut = static_cast<std::size_t>(n) < len ? static_cast<std::size_t>(n) : len;
    std::memmove(text, text + cut, (len - cut + 1) * sizeof(Ch));
}

template <class Ch>
int makeroom_t(Ch* text, int n, long long size) {
    if (!text || n <= 0) return 0;
    std::size_t len = chars::len(text);
    // A negative size turns the check off. Text of length 3 with n 2 needs 3 + 2 + 1 = 6
    // characters, so size 6 passes and 5 is refused with the text unchanged.
    if (size >= 0 && static_cast<long long>(len) + n + 1 > size) return 0;
    std::memmove(text + n, text, (len + 1) * sizeof(Ch));
    // The gap is zeroed, so the text reads as empty until the caller has filled all n places.
    for (int i = 0; i < n; ++i) text[i] = 0;
    return 1;
}

template <class Ch>
int countchar_t(const Ch* text, Ch c) {
    if (!text) return 0;
    int n = 0;
    for (; *text; ++text)
        if (*text == c) ++n;
    return n;
}

template <class Ch>
int containsletter_t(const Ch* text) {
    if (!text) return 0;
    for (; *text; ++text)
        if (chars::isletter(*text)) return 1;
    return 0;
}

template <class Ch>
w32::LONG stringtolong_t(const Ch* text) {
    if (!text) return 0;
    long long v = 0;
    for (; *text; ++text) {
        // Everything but digits is skipped, signs included: "-1,250" gives 1250.
        if (!chars::isdigit(*text)) continue;
        v = v * 10 + (*text - '0');
        // Stopping here limits the result to INT_MAX and also keeps the next multiplication by ten
        // well inside long long.
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<w32::LONG>(v);
}

template <class Ch>
int matchpattern_t(const Ch* text, const Ch* pattern) {
    if (!text || !pattern) return 0;
    for (; *text && *pattern; ++text, ++pattern)
        if (*pattern != '?' && *pattern != *text) return 0;
    // Both must end together, since '?' stands for exactly one character: "a?c" matches "abc" but
    // not "ac" or "abcd".
    return (!*text && !*pattern) ? 1 : 0;
}

template <class Ch>
const Ch* findnocase_t(const Ch* text, const Ch* part) {
    if (!text || !part) return nullptr;
    for (const Ch* t = text;; ++t) {
        std::size_t i = 0;
        while (part[i] && t[i] && chars::lower(t[i]) == chars::lower(part[i])) ++i;
        // An empty part matches at once, so the start of the text is returned. Testing this before
        // the end of text lets that hold for empty text too.
        if (!part[i]) return t;
        if (!*t) return nullptr;
    }
}

template <class Ch>
int replacenocase_t(Ch* buffer, int size, const Ch* part, const Ch* replacement) {
    // An empty part is refused because the search would find it at the start and turn the call
    // into an insertion.
    if (!buffer || size <= 0 || !part || !*part || !replacement) return 0;
    const Ch* at = findnocase_t<Ch>(buffer, part);
    if (!at) return 0;
    // The result is built apart from the buffer, because the tail is still read from it. Only the
    // first match is replaced: "xABab" with "ab" to "1" gives "x1ab".
    std::basic_string<Ch> r(buffer, static_cast<std::size_t>(at - buffer));
    r += chars::view(replacement);
    r += chars::view(at + chars::len(part));
    chars::copycut<Ch>(buffer, static_cast<std::size_t>(size), r);
    return 1;
}

}  // namespace

void hlp_text::trimleft(char* t) { trimleft_t(t); }
void hlp_text::trimleftw(WCHAR* t) { trimleft_t(t); }
void hlp_text::trimright(char* t) { trimright_t(t); }
void hlp_text::trimrightw(WCHAR* t) { trimright_t(t); }
void hlp_text::trim(char* t) { trimleft_t(t), trimright_t(t); }
void hlp_text::trimw(WCHAR* t) { trimleft_t(t), trimright_t(t); }
void hlp_text::removewhitespace(char* t) { filter(t, [](char c) { return !chars::isspace(c); }); }
void hlp_text::removewhitespacew(WCHAR* t) { filter(t, [](WCHAR c) { return !chars::isspace(c); }); }
void hlp_text::keepdigits(char* t) { filter(t, [](char c) { return chars::isdigit(c); }); }
void hlp_text::keepdigitsw(WCHAR* t) { filter(t, [](WCHAR c) { return chars::isdigit(c); }); }
void hlp_text::keepletters(char* t) { filter(t, [](char c) { return chars::isletter(c); }); }
void hlp_text::keeplettersw(WCHAR* t) { filter(t, [](WCHAR c) { return chars::isletter(c); }); }

void hlp_text::keepchars(char* t, const char* set) {
    // A null set leaves the text alone, but an empty one keeps nothing and so clears it.
    if (set) filter(t, [set](char c) { return inset(set, c); });
}
void hlp_text::keepcharsw(WCHAR* t, const WCHAR* set) {
    if (set) filter(t, [set](WCHAR c) { return inset(set, c); });
}
void hlp_text::removechars(char* t, const char* set) {
    if (set) filter(t, [set](char c) { return !inset(set, c); });
}
void hlp_text::removecharsw(WCHAR* t, const WCHAR* set) {
    if (set) filter(t, [set](WCHAR c) { return !inset(set, c); });
}

void hlp_text::cutleft(char* t, int n) { cutleft_t(t, n); }
void hlp_text::cutleftw(WCHAR* t, int n) { cutleft_t(t, n); }
// With -1 there is no bounds check: the caller must guarantee room for the text, n more characters
// and the terminator.
void hlp_text::makeroomleft(char* t, int n) { makeroom_t(t, n, -1); }
void hlp_text::makeroomleftw(WCHAR* t, int n) { makeroom_t(t, n, -1); }
// Sizes of 0 or less are stopped here because makeroom_t would take a negative one as no limit.
int hlp_text::makeroomleft(char* t, int n, int size) { return size > 0 ? makeroom_t(t, n, size) : 0; }
int hlp_text::makeroomleftw(WCHAR* t, int n, int size) { return size > 0 ? makeroom_t(t, n, size) : 0; }

int hlp_text::isempty(const char* t) { return (!t || !*t) ? 1 : 0; }
int hlp_text::isemptyw(const WCHAR* t) { return (!t || !*t) ? 1 : 0; }
int hlp_text::countchar(const char* t, char c) { return countchar_t(t, c); }
int hlp_text::countcharw(const WCHAR* t, WCHAR c) { return countchar_t(t, c); }
int hlp_text::containsletter(const char* t) { return containsletter_t(t); }
int hlp_text::containsletterw(const WCHAR* t) { return containsletter_t(t); }
w32::LONG hlp_text::stringtolong(const char* t) { return stringtolong_t(t); }
w32::LONG hlp_text::stringtolongw(const WCHAR* t) { return stringtolong_t(t); }
int hlp_text::matchpattern(const char* t, const char* p) { return matchpattern_t(t, p); }
int hlp_text::matchpatternw(const WCHAR* t, const WCHAR* p) { return matchpattern_t(t, p); }

const char* hlp_text::findnocase(const char* t, const char* p) { return findnocase_t(t, p); }
const WCHAR* hlp_text::findnocasew(const WCHAR* t, const WCHAR* p) { return findnocase_t(t, p); }
char* hlp_text::findnocase(char* t, const char* p) { return const_cast<char*>(findnocase_t<char>(t, p)); }
WCHAR* hlp_text::findnocasew(WCHAR* t, const WCHAR* p) { return const_cast<WCHAR*>(findnocase_t<WCHAR>(t, p)); }

int hlp_text::replacenocase(char* b, int size, const char* p, const char* r) { return replacenocase_t(b, size, p, r); }
int hlp_text::replacenocasew(WCHAR* b, int size, const WCHAR* p, const WCHAR* r) {
    return replacenocase_t(b, size, p, r);
}

}  // namespace ulvhlps
