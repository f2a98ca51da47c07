/*
 * Narrows the codec's decoder to well-formed UTF-8 and extends its encoder beyond U+FFFF.
 */
#include "scalar.h"

#include "ulvutf8/codec.h"

namespace bxutf8conv {

std::uint32_t decodeScalar(const char* text, int* length) {
    int len = 0;
    const std::uint32_t cp = ulvutf8::utf8_decodechar(text, &len);
    if (cp == ulvutf8::kInvalid) return cp;
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast holds the smallest value that needs each length: C0 AF decodes to 0x2F in two bytes,
    // below 0x80, so it is overlong. The length test comes first to keep the index within the
    // table.
    if (len > 4 || cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ulvutf8::kInvalid;
    if (length) *length = len;
    return cp;
}

int encodeScalar(std::uint32_t cp, char* out) {
    int n = 0;
    if (ulvutf8::utf8_encodechar(cp, out, &n)) return n;
    // The codec stops at U+FFFF; the four-byte form covers the rest.
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace bxutf8conv
