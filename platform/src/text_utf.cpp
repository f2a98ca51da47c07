// UTF-8 and UTF-16, written here rather than through iconv: this is the hot
// path of every path, registry value and log row.
#include "w32/text.h"

namespace w32::text {

std::size_t length(const WCHAR* s) {
    if (!s) return 0;
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

namespace {

// Decodes one UTF-8 character at s[i]; returns the code point or -1 for an
// invalid maximal subpart, and advances i past what it consumed.
long decodeOne(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int need;
    long cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
    else if (c == 0xE0) { need = 2; cp = c & 0x0F; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) { need = 2; cp = c & 0x0F; }
    else if (c == 0xED) { need = 2; cp = c & 0x0F; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) { need = 2; cp = c & 0x0F; }
    else if (c == 0xF0) { need = 3; cp = c & 0x07; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) { need = 3; cp = c & 0x07; }
    else if (c == 0xF4) { need = 3; cp = c & 0x07; hi = 0x8F; }
    else { ++i; return -1; }
    ++i;
    for (int k = 0; k < need; ++k) {
        if (i >= s.size()) return -1;
        unsigned char cc = b(i);
        if (cc < lo || cc > hi) return -1;  // do not consume: it starts the next character
        lo = 0x80; hi = 0xBF;
        cp = (cp << 6) | (cc & 0x3F);
        ++i;
    }
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        long cp = decodeOne(s, i);
        if (cp < 0) out += kReplacement;
        else if (cp < 0x10000) out += static_cast<char16_t>(cp);
        else {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2 + 1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size())
        if (decodeOne(s, i) < 0) return false;
    return true;
}

std::size_t utf8CutLength(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s.size();
    std::size_t n = max;
    // Step back over continuation bytes to the start of the cut character,
    // then keep it only if it ends within the limit.
    std::size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && n - start < 3) --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) return n;  // not UTF-8 here: cut bytewise
    return start;
}

std::size_t utf16CutLength(std::u16string_view s, std::size_t max) {
    if (s.size() <= max) return s.size();
    if (max > 0 && s[max - 1] >= 0xD800 && s[max - 1] <= 0xDBFF && s[max] >= 0xDC00 && s[max] <= 0xDFFF)
        return max - 1;
    return max;
}

}  // namespace w32::text
