// One printf engine for narrow and wide text with the Windows rules (see
// format.h). Strings and characters are handled here, with width and
// precision counted in code units; numbers go through snprintf with a
// single-conversion spec built here from the parsed one, so glibc never sees
// a string conversion (nor a width or precision that would make it build
// more than the output can hold).
#include "w32/format.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "w32/text.h"

namespace w32 {

namespace {

constexpr std::size_t kNoCap = std::string::npos;
constexpr std::size_t kWsprintfMax = 1024;  // characters, terminator included

enum class Size { Default, Char, Short, Int32, Int64, Pointer, LongDouble };

// The arguments, passed by reference so that every step takes the next one
// whatever the ABI makes of va_list.
struct Args {
    va_list ap;
};

// Narrow text is cut without splitting a character of the ANSI code page.
std::size_t cutText(std::string_view s, std::size_t max) { return text::ansiCutLength(s, max); }
std::size_t cutText(std::u16string_view s, std::size_t max) { return text::utf16CutLength(s, max); }

template <class CharT>
class Engine {
public:
    using String = std::basic_string<CharT>;
    Engine(String& out, std::size_t cap) : out_(out), cap_(cap) {}

    void run(const CharT* f, Args& a) {
        while (*f && !full()) {
            if (*f != '%') {
                out_ += *f++;
                continue;
            }
            const CharT* start = f++;
            if (*f == '%') {
                out_ += *f++;
                continue;
            }
            f = conversion(start, f, a);
        }
    }

private:
    struct Spec {
        bool left = false, plus = false, space = false, alt = false, zero = false;
        int width = -1, precision = -1;
        Size size = Size::Default;
        bool narrowArg = false, wideArg = false;  // h / l / w on s and c
    };

    bool full() const { return cap_ != kNoCap && out_.size() > cap_; }

    static int digits(const CharT*& f) {
        long long v = 0;
        while (*f >= '0' && *f <= '9') {
            if (v < INT_MAX) v = v * 10 + (*f - '0');
            ++f;
        }
        return v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }

    // Parses flags, width, precision and size at f; performs the conversion;
    // returns the position after it.
    const CharT* conversion(const CharT* start, const CharT* f, Args& a) {
        Spec s;
        for (;; ++f) {
            if (*f == '-') s.left = true;
            else if (*f == '+') s.plus = true;
            else if (*f == ' ') s.space = true;
            else if (*f == '#') s.alt = true;
            else if (*f == '0') s.zero = true;
            else break;
        }
        if (*f == '*') {
            int w = va_arg(a.ap, int);
            if (w < 0) {
                s.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            s.width = w;
            ++f;
        } else if (*f >= '0' && *f <= '9') {
            s.width = digits(f);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                int p = va_arg(a.ap, int);
                s.precision = p < 0 ? -1 : p;
                ++f;
            } else {
                s.precision = digits(f);
            }
        }
        switch (*f) {
            case 'h':
                if (f[1] == 'h') { s.size = Size::Char; f += 2; }
                else { s.size = Size::Short; s.narrowArg = true; ++f; }
                break;
            case 'l':
                if (f[1] == 'l') { s.size = Size::Int64; f += 2; }
                else { s.size = Size::Int32; s.wideArg = true; ++f; }
                break;
            case 'w': s.size = Size::Int32; s.wideArg = true; ++f; break;
            case 'L': s.size = Size::LongDouble; ++f; break;
            case 'I':
                if (f[1] == '6' && f[2] == '4') { s.size = Size::Int64; f += 3; }
                else if (f[1] == '3' && f[2] == '2') { s.size = Size::Int32; f += 3; }
                else { s.size = Size::Pointer; ++f; }
                break;
            case 'z': case 't': case 'j': s.size = Size::Pointer; ++f; break;
            default: break;
        }
        CharT c = *f;
        if (!c) {  // the format ends inside a conversion: keep it as text
            out_.append(start, f);
            return f;
        }
        ++f;
        switch (c) {
            case 'd': case 'i': number(s, static_cast<char>(c), signedArg(s.size, a)); break;
            case 'u': case 'o': case 'x': case 'X': number(s, static_cast<char>(c), unsignedArg(s.size, a)); break;
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
                floating(s, static_cast<char>(c), a);
                break;
            case 'c': case 'C': character(s, isWideArg(s, c == 'C'), a); break;
            case 's': case 'S': string(s, isWideArg(s, c == 'S'), a); break;
            case 'p': pointer(s, va_arg(a.ap, void*)); break;
            case 'n': (void)va_arg(a.ap, void*); break;
            default: out_.append(start, f); break;  // not a conversion: keep it as text
        }
        return f;
    }

    // %s/%c take the format's own width, %S/%C the other; h and l/w name it.
    static bool isWideArg(const Spec& s, bool upper) {
        if (s.narrowArg) return false;
        if (s.wideArg) return true;
        bool wideFormat = sizeof(CharT) == 2;
        return upper ? !wideFormat : wideFormat;
    }

    static long long signedArg(Size size, Args& a) {
        switch (size) {
            case Size::Char: return static_cast<signed char>(va_arg(a.ap, int));
            case Size::Short: return static_cast<short>(va_arg(a.ap, int));
            case Size::Int64: return va_arg(a.ap, long long);
            case Size::Pointer: return va_arg(a.ap, std::intptr_t);
            default: return va_arg(a.ap, int);
        }
    }
    static unsigned long long unsignedArg(Size size, Args& a) {
        switch (size) {
            case Size::Char: return static_cast<unsigned char>(va_arg(a.ap, unsigned));
            case Size::Short: return static_cast<unsigned short>(va_arg(a.ap, unsigned));
            case Size::Int64: return va_arg(a.ap, unsigned long long);
            case Size::Pointer: return va_arg(a.ap, std::uintptr_t);
            default: return va_arg(a.ap, unsigned);
        }
    }

    // "%<flags><width>.<precision><length><conv>" for snprintf.
    static std::string cSpec(const Spec& s, const char* length, char conv) {
        std::string spec = "%";
        if (s.left) spec += '-';
        if (s.plus) spec += '+';
        if (s.space) spec += ' ';
        if (s.alt) spec += '#';
        if (s.zero) spec += '0';
        if (s.width >= 0) spec += std::to_string(s.width);
        if (s.precision >= 0) spec += '.' + std::to_string(s.precision);
        spec += length;
        spec += conv;
        return spec;
    }

    // snprintf of one conversion; the caller keeps width and precision small.
    template <class T>
    static std::string cFormat(const std::string& spec, T value) {
        char small[256];
        int n = std::snprintf(small, sizeof small, spec.c_str(), value);
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), spec.c_str(), value);
        big.resize(static_cast<std::size_t>(n));
        return big;
    }

    // Where b is a with one character inserted: that character's index; npos
    // when b is not of that form.
    static std::size_t insertionAt(const std::string& a, const std::string& b) {
        if (b.size() != a.size() + 1) return std::string::npos;
        std::size_t i = 0;
        while (i < a.size() && a[i] == b[i]) ++i;
        return a.compare(i, std::string::npos, b, i + 1, std::string::npos) == 0 ? i : std::string::npos;
    }

    // A number. snprintf formats it without width and with a precision of at
    // most `exactDigits` (past which every digit is a zero); the zeros of a
    // longer precision and the width's padding are put in here, where C puts
    // them (found by formatting with one more of each), and only as far as
    // the output can take them: "%999999999d" into 16 characters costs 16.
    template <class T>
    void printC(const Spec& s, const char* length, char conv, T value, int exactDigits) {
        Spec core = s;
        core.width = -1;
        std::size_t extra = 0, extraAt = 0;
        if (s.precision > exactDigits) core.precision = exactDigits;
        const std::string text = cFormat(cSpec(core, length, conv), value);
        if (s.precision > exactDigits) {
            Spec more = core;
            more.precision = exactDigits + 1;
            std::size_t at = insertionAt(text, cFormat(cSpec(more, length, conv), value));
            if (at != std::string::npos) {
                extra = static_cast<std::size_t>(s.precision - exactDigits);
                extraAt = at;
            }
        }
        std::size_t fill = 0, fillAt = 0;
        char fillChar = ' ';
        if (s.width > 0 && static_cast<std::size_t>(s.width) > text.size() + extra) {
            fill = static_cast<std::size_t>(s.width) - text.size() - extra;
            if (s.left) {
                fillAt = text.size();
            } else {
                Spec probe = core;
                probe.width = static_cast<int>(text.size()) + 1;
                std::string padded = cFormat(cSpec(probe, length, conv), value);
                std::size_t at = insertionAt(text, padded);
                if (at != std::string::npos) {
                    fillAt = at;
                    fillChar = padded[at];
                }
            }
        }
        // At one place the zeros of the precision come before a left
        // justification's blanks and after a right one's padding.
        bool fillFirst = fillAt < extraAt || (fillAt == extraAt && !s.left);
        std::size_t first = fillFirst ? fillAt : extraAt, second = fillFirst ? extraAt : fillAt;
        appendAscii(std::string_view(text).substr(0, first));
        appendFill(fillFirst ? fill : extra, fillFirst ? fillChar : '0');
        appendAscii(std::string_view(text).substr(first, second - first));
        appendFill(fillFirst ? extra : fill, fillFirst ? '0' : fillChar);
        appendAscii(std::string_view(text).substr(second));
    }

    // n copies of a character, as many as the output can still take.
    void appendFill(std::size_t n, char ch) {
        if (cap_ != kNoCap) n = std::min(n, cap_ + 1 - std::min(cap_ + 1, out_.size()));
        out_.append(n, static_cast<CharT>(ch));
    }

    void appendAscii(std::string_view s) {
        for (char ch : s) out_ += static_cast<CharT>(static_cast<unsigned char>(ch));
    }

    // Past these precisions a conversion adds only zeros: 22 octal digits of
    // 64 bits; 1,074 decimals of the smallest double, 16,445 of the smallest
    // long double.
    static constexpr int kIntegerDigits = 64;
    static constexpr int kDoubleDigits = 1100;
    static constexpr int kLongDoubleDigits = 16500;

    void number(const Spec& s, char conv, long long v) { printC(s, "ll", conv, v, kIntegerDigits); }
    void number(const Spec& s, char conv, unsigned long long v) { printC(s, "ll", conv, v, kIntegerDigits); }

    void floating(const Spec& s, char conv, Args& a) {
        if (s.size == Size::LongDouble) printC(s, "L", conv, va_arg(a.ap, long double), kLongDoubleDigits);
        else printC(s, "", conv, va_arg(a.ap, double), kDoubleDigits);
    }

    void pointer(const Spec& s, void* p) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
        pad(s, [&] { appendAscii(hex); }, 16);
    }

    // Writes the converted argument with the width's padding around it: blanks,
    // or zeros in front with the '0' flag, as the Windows C runtime pads
    // strings, characters and pointers too ("%05s").
    template <class Body>
    void pad(const Spec& s, Body body, std::size_t length) {
        std::size_t fill = s.width > 0 && static_cast<std::size_t>(s.width) > length ? s.width - length : 0;
        if (!s.left) appendFill(fill, s.zero ? '0' : ' ');
        body();
        if (s.left) appendFill(fill, ' ');
    }

    void emit(const Spec& s, std::basic_string_view<CharT> text) {
        pad(s, [&] { out_.append(text); }, text.size());
    }

    // Narrow arguments are in the ANSI code page; the other width is converted.
    void emitNarrow(const Spec& s, std::string_view arg) {
        if constexpr (sizeof(CharT) == 1) emit(s, arg);
        else emit(s, text::toWide(arg, CP_ACP));
    }
    void emitWide(const Spec& s, std::u16string_view arg) {
        if constexpr (sizeof(CharT) == 2) emit(s, arg);
        else emit(s, text::fromWide(arg, CP_ACP));
    }

    void character(const Spec& s, bool wide, Args& a) {
        int v = va_arg(a.ap, int);
        if (wide) {
            char16_t ch = static_cast<char16_t>(v);
            emitWide(s, std::u16string_view(&ch, 1));
        } else {
            char ch = static_cast<char>(v);
            emitNarrow(s, std::string_view(&ch, 1));
        }
    }

    // The precision counts code units of the argument and never reads past
    // it (a counted array needs no terminator); a character that the limit
    // would split is left out whole.
    template <class ArgT>
    static std::basic_string_view<ArgT> argument(const ArgT* p, int precision) {
        std::size_t n = 0;
        if (precision < 0) {
            while (p[n]) ++n;
            return {p, n};
        }
        std::size_t max = static_cast<std::size_t>(precision);
        while (n < max && p[n]) ++n;
        std::basic_string_view<ArgT> v(p, n);
        return n < max ? v : v.substr(0, completeLength(v));
    }

    static std::size_t completeLength(std::u16string_view v) {
        return !v.empty() && v.back() >= 0xD800 && v.back() <= 0xDBFF ? v.size() - 1 : v.size();
    }
    // v is the argument's first `precision` units, the argument going on
    // after them: a character that begins in v but ends after it is left out.
    static std::size_t completeLength(std::string_view v) {
        if (text::ansiCodePage() == CP_UTF8) {
            std::size_t i = v.size(), trail = 0;
            while (i > 0 && trail < 3 && (static_cast<unsigned char>(v[i - 1]) & 0xC0) == 0x80) --i, ++trail;
            if (i == 0) return v.size();
            auto lead = static_cast<unsigned char>(v[i - 1]);
            std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            return trail + 1 < need ? i - 1 : v.size();
        }
        std::size_t i = 0;
        while (i < v.size()) {
            std::size_t n = text::dbcsCharacterLength(v, i);
            if (i + n > v.size()) break;
            i += n;
        }
        return i;
    }

    void string(const Spec& s, bool wide, Args& a) {
        if (wide) {
            const char16_t* p = va_arg(a.ap, const char16_t*);
            emitWide(s, argument(p ? p : u"(null)", s.precision));
        } else {
            const char* p = va_arg(a.ap, const char*);
            emitNarrow(s, argument(p ? p : "(null)", s.precision));
        }
    }

    String& out_;
    std::size_t cap_;
};

// Formats until the output passes `cap` characters (then it may be longer
// than cap but is incomplete).
template <class CharT>
std::basic_string<CharT> formatCapped(const CharT* format, va_list args, std::size_t cap) {
    std::basic_string<CharT> out;
    if (!format) return out;
    Args a;
    va_copy(a.ap, args);
    Engine<CharT>(out, cap).run(format, a);
    va_end(a.ap);
    return out;
}

template <class CharT>
int counted(CharT* buffer, std::size_t count, const CharT* format, va_list args) {
    if (!format || (!buffer && count)) return -1;
    auto s = formatCapped(format, args, buffer ? count : kNoCap);
    if (!buffer) return s.size() > INT_MAX ? -1 : static_cast<int>(s.size());  // size query
    if (s.size() < count) {
        std::copy(s.begin(), s.end(), buffer);
        buffer[s.size()] = 0;
        return static_cast<int>(s.size());
    }
    if (s.size() == count) {
        std::copy(s.begin(), s.end(), buffer);
        return count > INT_MAX ? -1 : static_cast<int>(count);
    }
    // Cut at a character boundary; the rest up to count is zeros, so a caller
    // that terminates at count - 1 itself sees no stale bytes.
    std::size_t fit = cutText(std::basic_string_view<CharT>(s), count);
    std::copy(s.begin(), s.begin() + fit, buffer);
    std::fill(buffer + fit, buffer + count, CharT(0));
    return -1;
}

template <class CharT>
int userForm(CharT* buffer, const CharT* format, va_list args) {
    if (!buffer) return 0;
    auto s = formatCapped(format, args, kWsprintfMax - 1);
    std::size_t n = cutText(std::basic_string_view<CharT>(s), kWsprintfMax - 1);
    std::copy(s.begin(), s.begin() + n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // namespace

namespace fmt {

std::string vformat(const char* format, va_list args) { return formatCapped(format, args, kNoCap); }
std::u16string vformat(const WCHAR* format, va_list args) { return formatCapped(format, args, kNoCap); }

std::string format(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    auto s = vformat(format, ap);
    va_end(ap);
    return s;
}

std::u16string format(const WCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    auto s = vformat(format, ap);
    va_end(ap);
    return s;
}

}  // namespace fmt

int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args) {
    return counted(buffer, count, format, args);
}
int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args) {
    return counted(buffer, count, format, args);
}

int _snprintf(char* buffer, std::size_t count, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = counted(buffer, count, format, ap);
    va_end(ap);
    return r;
}

int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = counted(buffer, count, format, ap);
    va_end(ap);
    return r;
}

int wvsprintfA(char* buffer, const char* format, va_list args) { return userForm(buffer, format, args); }
int wvsprintfW(WCHAR* buffer, const WCHAR* format, va_list args) { return userForm(buffer, format, args); }

int wsprintfA(char* buffer, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = userForm(buffer, format, ap);
    va_end(ap);
    return r;
}

int wsprintfW(WCHAR* buffer, const WCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = userForm(buffer, format, ap);
    va_end(ap);
    return r;
}

}  // namespace w32
