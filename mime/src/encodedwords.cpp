// RFC 2047 encoded words: writing wide text as "=?utf-8?B?...?=" words and
// reading words of any charset the platform codec knows.
#include <strings.h>

#include <cstring>

#include "mime/codecs.h"
#include "mime/headerfield.h"
#include "mime/utils.h"
#include "w32/text.h"

namespace mime {

namespace {

// One encoded word "=?charset?letter?text?=" found in a value: the
// pointers bound the whole word and its three fields.
struct WordMatch {
    const char* begin;
    const char* end;
    std::string_view charset;
    char letter;
    std::string_view text;
};

// The leftmost encoded word in [at, end), fields as short as they can be:
// the charset runs to the first "?x?" (any x, the letter) at least one
// character in, the text to the first "?=" at least one character after
// it. Any character may stand in a field, '?' too. Only the first "=?" can
// start a word: a later start would need a "?x?" and a "?=" at least as far
// on, and the first start would have taken them.
bool findEncodedWord(const char* at, const char* end, WordMatch& m) {
    std::string_view v(at, static_cast<std::size_t>(end - at));
    std::size_t s = v.find("=?");
    if (s == std::string_view::npos) return false;
    std::size_t q = s + 3;  // the '?' after the charset
    while (q + 2 < v.size() && !(v[q] == '?' && v[q + 2] == '?')) ++q;
    if (q + 2 >= v.size()) return false;
    std::size_t close = v.find("?=", q + 4);
    if (close == std::string_view::npos) return false;
    m.begin = at + s;
    m.end = at + close + 2;
    m.charset = v.substr(s + 2, q - (s + 2));
    m.letter = v[q + 1];
    m.text = v.substr(q + 3, close - (q + 3));
    return true;
}

std::string encodeWord(std::string_view utf8) { return "=?utf-8?B?" + Base64EncodeString(utf8) + "?="; }

// "=?utf-8?B?" and "?=" leave 63 of a word's 75 characters for Base64: 15
// groups of 4, so 45 bytes.
constexpr std::size_t kWordBytes = 45;

// A plain value longer than this without a blank cannot be folded into a
// line of 998 octets after a field name and the 78 characters of value the
// folding may leave before it; such a value goes as encoded words instead.
constexpr std::size_t kLongestPlainRun = 900;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the next word of `rest`: everything when it fits, else the
// longest piece ending at a character boundary whose length is a multiple
// of 3 (so that the word needs no '=' padding and decoders that join
// adjacent words before decoding them read it right), else the longest
// piece ending at a character boundary.
std::size_t nextWordLength(std::string_view rest) {
    if (rest.size() <= kWordBytes) return rest.size();
    std::size_t anyBoundary = 0;
    for (std::size_t n = kWordBytes; n > 0; --n) {
        if (isContinuation(rest[n])) continue;
        if (n % 3 == 0) return n;
        if (!anyBoundary) anyBoundary = n;
    }
    return anyBoundary ? anyBoundary : kWordBytes;  // no boundary: not UTF-8 from here on
}

std::size_t longestRun(std::u16string_view t) {
    std::size_t longest = 0, run = 0;
    for (char16_t c : t) {
        run = (c == u' ' || c == u'\t') ? 0 : run + 1;
        if (run > longest) longest = run;
    }
    return longest;
}

bool onlyBlanks(const char* b, const char* e) {
    for (; b < e; ++b)
        if (*b != ' ' && *b != '\t') return false;
    return true;
}

}  // namespace

std::string CUtils::EncodeHeaderValue(const char16_t* text, int split) {
    std::u16string_view t = w32::text::view(text);
    bool plain = true;
    for (char16_t c : t)
        if (c < 32 || c > 127) {
            plain = false;
            break;
        }
    if (plain && (!split || longestRun(t) <= kLongestPlainRun)) return U2A(t.data(), static_cast<int>(t.size()));
    std::string utf8 = w32::text::utf16ToUtf8(t);
    if (!split) return encodeWord(utf8);
    std::string out;
    std::string_view rest = utf8;
    do {
        std::size_t n = nextWordLength(rest);
        if (!out.empty()) out.push_back(' ');
        out += encodeWord(rest.substr(0, n));
        rest.remove_prefix(n);
    } while (!rest.empty());
    return out;
}

std::u16string CUtils::DecodeHeaderValue(const char* value) {
    std::u16string out;
    if (!value) return out;
    const char* begin = value;
    const char* end = value + std::strlen(value);
    const char* at = begin;  // end of the previous match
    bool first = true;
    WordMatch m;
    while (at < end && findEncodedWord(at, end, m)) {
        const char* mb = m.begin;
        if (first ? mb > at : !onlyBlanks(at, mb)) out += A2U(at, static_cast<int>(mb - at));
        std::string charset(m.charset);
        std::string_view enc = m.text;
        if (m.letter == 'q' || m.letter == 'Q') {
            std::string bytes;
            bytes.reserve(enc.size());
            for (std::size_t i = 0; i < enc.size(); ++i) {
                char c = enc[i];
                if (c == '_') {
                    bytes.push_back(' ');
                } else if (c == '=' && i + 2 < enc.size()) {
                    int b = HexPairToByte(enc[i + 1], enc[i + 2]);
                    bytes.push_back(static_cast<char>(b < 0 ? 0xFF : b));
                    i += 2;
                } else {
                    bytes.push_back(c);
                }
            }
            out += A2UWithCharset(bytes.data(), static_cast<int>(bytes.size()), charset.c_str());
        } else if (m.letter == 'b' || m.letter == 'B') {
            std::string bytes = Base64DecodeString(enc);
            out += A2UWithCharset(bytes.c_str(), -1, charset.c_str());
        } else {
            out += A2U(mb, static_cast<int>(m.end - mb));
        }
        at = m.end;
        first = false;
    }
    if (at < end) out += A2U(at, static_cast<int>(end - at));
    return out;
}

std::u16string CUtils::GetHeaderParameter(const char* value, const char* parameterName) {
    std::u16string result;
    if (!value || !parameterName) return result;
    std::vector<std::string> pieces = SplitParameters(value, ';');
    std::size_t nameLength = std::strlen(parameterName);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        std::size_t k = 0;
        while (k < p.size() && (p[k] == ' ' || p[k] == '\t')) ++k;
        if (p.size() - k < nameLength || strncasecmp(p.c_str() + k, parameterName, nameLength) != 0) continue;
        std::size_t eq = p.find('=', k);
        if (eq == std::string::npos) continue;
        ++eq;
        while (eq < p.size() && (p[eq] == ' ' || p[eq] == '\t')) ++eq;
        result = DecodeHeaderValue(UnquoteValue(std::string_view(p).substr(eq)).c_str());
    }
    return result;
}

}  // namespace mime
