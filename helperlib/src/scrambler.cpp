#include "ulvhlps/scrambler.h"

#include <string>

#include "chars.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

// The fixed values of the scheme. They are part of the stored format:
// changing any of them makes every stored password unreadable.
constexpr unsigned char kInitialKey = 0x5B;
constexpr unsigned char kWindowLow = 0xE0;   // a key in [kWindowLow, kWindowHigh] ...
constexpr unsigned char kWindowHigh = 0xFF;
constexpr unsigned char kDropTo = 0x21;      // ... drops to this value after serving a byte
constexpr char kFirstBase = 'a';             // high four bits: a..p
constexpr char kSecondBase = 'k';            // low four bits: k..z

unsigned char advance(unsigned char key) {
    return (key >= kWindowLow && key <= kWindowHigh) ? kDropTo : static_cast<unsigned char>(key + 1);
}

std::string scramble(std::string_view plain) {
    std::string out;
    out.reserve(plain.size() * 2);
    unsigned char key = kInitialKey;
    for (char c : plain) {
        unsigned char v = static_cast<unsigned char>(c) ^ key;
        out += static_cast<char>(kFirstBase + (v >> 4));
        out += static_cast<char>(kSecondBase + (v & 0x0F));
        key = advance(key);
    }
    return out;
}

std::string unscramble(std::string_view letters) {
    std::string out;
    out.reserve(letters.size() / 2);
    unsigned char key = kInitialKey;
    for (std::size_t i = 0; i + 1 < letters.size(); i += 2) {
        unsigned char high = static_cast<unsigned char>((letters[i] - kFirstBase) << 4);
        unsigned char low = static_cast<unsigned char>(letters[i + 1] - kSecondBase);
        out += static_cast<char>(static_cast<unsigned char>(high | low) ^ key);
        key = advance(key);
    }
    return out;
}

void copybytes(const std::string& s, char* out) {
    s.copy(out, s.size());
    out[s.size()] = 0;
}

}  // namespace

int hlp_scrambler::scramblestring(const char* plain, char* out) {
    if (!plain || !out) return 0;
    copybytes(scramble(chars::view(plain)), out);
    return 1;
}

int hlp_scrambler::unscramblestring(const char* letters, char* out) {
    if (!letters || !out) return 0;
    copybytes(unscramble(chars::view(letters)), out);
    return 1;
}

int hlp_scrambler::scramblestringw(const WCHAR* plain, WCHAR* out, int size) {
    if (!plain || !out) return 0;
    std::string letters = scramble(w32::text::utf16ToUtf8(chars::view(plain)));
    if (size > 0) {
        std::u16string wide(letters.begin(), letters.end());
        chars::copycut<WCHAR>(out, static_cast<std::size_t>(size), wide);
    }
    return 1;
}

int hlp_scrambler::unscramblestringw(const WCHAR* letters, WCHAR* out, int size) {
    if (!letters || !out) return 0;
    std::string narrow = w32::text::fromWide(chars::view(letters), w32::CP_ACP);
    std::string plain = unscramble(narrow);
    // A zero byte ends the text, as it does for the narrow form.
    plain.resize(chars::len(plain.c_str()));
    if (size > 0) chars::copycut<WCHAR>(out, static_cast<std::size_t>(size), w32::text::utf8ToUtf16(plain));
    return 1;
}

}  // namespace ulvhlps
