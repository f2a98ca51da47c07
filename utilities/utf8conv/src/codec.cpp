// The UTF-8 codec. Everything is built on the decode/encode pair.
#include "ulvutf8/codec.h"

#include <cstring>

namespace ulvutf8 {

namespace {

// True for 0x80 to 0xBF, the bytes whose top two bits are 10.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes one character of text occupies: its sequence when valid, one
// byte when not (the family skips invalid input a byte at a time).
int stepOf(const char* text, std::uint32_t* cp) {
    int len = 1;
    *cp = utf8_decodechar(text, &len);
    // The step is at least 1, so loops that advance by it come to an end, and it cannot jump over
    // the terminator, since no byte of a valid sequence but a leading one can be zero.
    return *cp == kInvalid ? 1 : len;
}

// Encodes each element of a zero-terminated string with `encode` (which
// sets the byte count, 0 for a character to drop) into out.
template <typename Char, typename Encode>
int fromString(char* out, int size, const Char* text, Encode encode) {
    // There is no room even for a terminator, so nothing is written; 1 tells that text was lost,
    // and an empty or null text loses nothing.
    if (!out || size < 1) return text && *text ? 1 : 0;
    int used = 0;
    int result = 0;
    for (const Char* p = text; p && *p; ++p) {
        // Three bytes are the longest form utf8_encodechar writes.
        char bytes[3];
        int n = 0;
        if (!encode(static_cast<std::uint32_t>(*p), bytes, &n)) continue;
        // One byte stays reserved for the terminator. With size 4, the first of two two-byte
        // characters fits, but the second would need 2 + 2 bytes where 3 are free, so the loop
        // stops with result 1. Shorter characters behind it are not tried.
        if (used + n > size - 1) {
            result = 1;
            break;
        }
        std::memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = 0;
    return result;
}

// Puts every valid character of text that `keep` accepts into out as one
// element; at most size - 1 elements, terminated.
template <typename Out, typename Keep>
int toString(Out* out, int size, const char* text, Keep keep) {
    if (!out || size < 1) return 0;
    int n = 0;
    // A full out ends the loop without a signal, so a result of size - 1 can mean a complete text
    // or a cut one.
    for (const char* p = text; p && *p && n < size - 1;) {
        std::uint32_t cp;
        p += stepOf(p, &cp);
        if (cp != kInvalid && keep(cp)) out[n++] = static_cast<Out>(cp);
    }
    out[n] = 0;
    return n;
}

// The masks keep encode8 and encode16 within what utf8_encodechar accepts, so only encode32 can
// meet a character that is dropped.
int encode8(std::uint32_t c, char* out, int* n) { return utf8_encodechar(c & 0xFF, out, n); }
int encode16(std::uint32_t c, char* out, int* n) { return utf8_encodechar(c & 0xFFFF, out, n); }
int encode32(std::uint32_t c, char* out, int* n) { return utf8_encodechar(c, out, n); }

// The free part of buffer behind its text, or null when there is none.
char* freePart(char* buffer, int size, int* freeSize) {
    if (!buffer || size < 1) return nullptr;
    // The search is bounded by size: a buffer without a terminator counts as full and is left
    // untouched. With "abc" in 16 bytes, 13 are free, the terminator's place included.
    const int used = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(size)));
    *freeSize = size - used;
    return *freeSize >= 1 ? buffer + used : nullptr;
}

}  // namespace

std::uint32_t utf8_decodechar(const char* text, int* length) {
    if (!text) return kInvalid;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b0 = s[0];
    // The terminator decodes here too, as character 0 with length 1, so callers test for the end
    // of the text themselves.
    if (b0 < 0x80) {
        if (length) *length = 1;
        return b0;
    }
    int extra;
    std::uint32_t value;
    // A lead byte starts with as many one bits as the sequence has bytes; the masks keep the value
    // bits below them.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, value = b0 & 0x07;
    } else if ((b0 & 0xFC) == 0xF8) {
        extra = 4, value = b0 & 0x03;
    } else if ((b0 & 0xFE) == 0xFC) {
        // The longest form holds 1 + 5 * 6 = 31 bits, so no decoded value can equal kInvalid.
        extra = 5, value = b0 & 0x01;
    } else {
        return kInvalid;  // a stray continuation byte, 0xFE or 0xFF
    }
    // Each byte is looked at only after the one before it was a
    // continuation, so the terminator stops the scan.
    for (int i = 1; i <= extra; ++i) {
        if (!isContinuation(s[i])) return kInvalid;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        value = (value << 6) | (s[i] & 0x3F);
    }
    if (length) *length = extra + 1;
    return value;
}

// The ranges are tested from the smallest up, so a character gets its shortest form. With a null
// out only the length is worked out, which utf8_sizeof16 and utf8_sizeof32 rely on.
int utf8_encodechar(std::uint32_t cp, char* out, int* length) {
    int n;
    if (cp <= 0x7F) {
        n = 1;
        if (out) out[0] = static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        n = 2;
        if (out) {
            // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
            out[0] = static_cast<char>(0xC0 | (cp >> 6));
            out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    } else if (cp <= 0xFFFF) {
        n = 3;
        if (out) {
            out[0] = static_cast<char>(0xE0 | (cp >> 12));
            out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    } else {
        if (length) *length = 0;
        return 0;
    }
    if (length) *length = n;
    return 1;
}

int utf8_length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int utf8_append(char* destination, int size, const char* text) {
    int freeSize = 0;
    char* at = freePart(destination, size, &freeSize);
    if (!at) return text && *text ? 1 : 0;
    int used = 0;
    int result = 0;
    for (const char* p = text; p && *p;) {
        std::uint32_t cp;
        const int n = stepOf(p, &cp);
        // With 3 bytes free, 2 can hold text: of "a" and a two-byte character only the "a" is
        // appended, and the result is 1.
        if (used + n > freeSize - 1) {
            result = 1;
            break;
        }
        // The source bytes are copied as they stand, so invalid bytes and overlong forms survive
        // here, unlike in utf8_clean.
        std::memcpy(at + used, p, n);
        used += n;
        p += n;
    }
    at[used] = 0;
    return result;
}

void utf8_clean(char* text) {
    if (!text) return;
    // The shortest form is never longer than the sequence it came from, so
    // the writer never overtakes the reader.
    char* out = text;
    for (const char* p = text; *p;) {
        std::uint32_t cp;
        p += stepOf(p, &cp);
        int n = 0;
        // The overlong C1 81 decodes to 0x41 and shrinks to the single byte "A". For a dropped
        // character out stays where it is, and the next one takes its place.
        if (cp != kInvalid && utf8_encodechar(cp, out, &n)) out += n;
    }
    *out = 0;
}

int utf8_sizeof8(const char* text8) {
    int total = 0;
    // No 8-bit character reaches 0x800, so two bytes are the most one can need.
    for (const char* p = text8; p && *p; ++p) total += static_cast<unsigned char>(*p) < 0x80 ? 1 : 2;
    return total;
}

int utf8_sizeof16(const char16_t* text16) {
    int total = 0;
    for (const char16_t* p = text16; p && *p; ++p) {
        int n = 0;
        // Surrogates count three bytes each, so a pair counts six, just as utf8_from16 writes it.
        utf8_encodechar(*p, nullptr, &n);
        total += n;
    }
    return total;
}

int utf8_sizeof32(const std::uint32_t* text32) {
    int total = 0;
    for (const std::uint32_t* p = text32; p && *p; ++p) {
        int n = 0;
        // A code point that cannot be encoded sets n to 0, which keeps the total equal to what
        // utf8_from32 writes.
        utf8_encodechar(*p, nullptr, &n);
        total += n;
    }
    return total;
}

int utf8_appendbounded(char* buffer, int size, const char* text8) {
    int freeSize = 0;
    char* at = freePart(buffer, size, &freeSize);
    if (!at) return text8 && *text8 ? 1 : 0;
    int used = 0;
    const char* p = text8;
    // The cut falls between bytes, not characters, so a multi-byte character can end up incomplete
    // at the end of buffer; utf8_append is the one that keeps characters whole.
    for (; p && *p && used < freeSize - 1; ++p) at[used++] = *p;
    at[used] = 0;
    return p && *p ? 1 : 0;
}

int utf8_count(const char* text) {
    int count = 0;
    for (const char* p = text; p && *p;) {
        std::uint32_t cp;
        p += stepOf(p, &cp);
        // An overlong form counts like any other valid character; skipped bytes do not count.
        if (cp != kInvalid) ++count;
    }
    return count;
}

int utf8_fits8(const char* text) {
    for (const char* p = text; p && *p;) {
        std::uint32_t cp;
        p += stepOf(p, &cp);
        // The first character that is too large decides. Invalid bytes are passed over, so an
        // empty or null text, or one without valid characters, fits.
        if (cp != kInvalid && cp > 0xFF) return 0;
    }
    return 1;
}

int utf8_fits16(const char* text) {
    for (const char* p = text; p && *p;) {
        std::uint32_t cp;
        p += stepOf(p, &cp);
        // The smallest value that fails is 0x10000, the sequence F0 90 80 80.
        if (cp != kInvalid && cp > 0xFFFF) return 0;
    }
    return 1;
}

int utf8_to32(std::uint32_t* out, int size, const char* text) {
    // Nothing valid is refused, so values from the five- and six-byte forms come through as well.
    return toString(out, size, text, [](std::uint32_t) { return true; });
}

int utf8_to16(char16_t* out, int size, const char* text) {
    // A character above U+FFFF is left out, not split into a surrogate pair.
    return toString(out, size, text, [](std::uint32_t cp) { return cp <= 0xFFFF; });
}

int utf8_to8(char* out, int size, const char* text) {
    return toString(out, size, text, [](std::uint32_t cp) { return cp <= 0xFF; });
}

int utf8_from32(char* out, int size, const std::uint32_t* text32) { return fromString(out, size, text32, encode32); }

int utf8_from16(char* out, int size, const char16_t* text16) { return fromString(out, size, text16, encode16); }

int utf8_from8(char* out, int size, const char* text8) {
    // Read as unsigned, the byte 0xE9 widens to 0xE9; where char is signed it would become
    // 0xFFFFFFE9.
    return fromString(out, size, reinterpret_cast<const unsigned char*>(text8), encode8);
}

int utf8_appendfrom8(char* buffer, int size, const char* text8) {
    int freeSize = 0;
    char* at = freePart(buffer, size, &freeSize);
    // The new text starts on the old terminator. freeSize includes that byte, so it serves as the
    // size of a buffer of its own.
    return at ? utf8_from8(at, freeSize, text8) : (text8 && *text8 ? 1 : 0);
}

int utf8_appendfrom16(char* buffer, int size, const char16_t* text16) {
    int freeSize = 0;
    char* at = freePart(buffer, size, &freeSize);
    return at ? utf8_from16(at, freeSize, text16) : (text16 && *text16 ? 1 : 0);
}

int utf8_appendfrom32(char* buffer, int size, const std::uint32_t* text32) {
    int freeSize = 0;
    char* at = freePart(buffer, size, &freeSize);
    // With no free part a non-empty text gives 1 unread, even if all its code points would have
    // been dropped.
    return at ? utf8_from32(at, freeSize, text32) : (text32 && *text32 ? 1 : 0);
}

}  // namespace ulvutf8
