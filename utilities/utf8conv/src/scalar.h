// The converter's view of characters: only well-formed UTF-8 is text, and
// every Unicode scalar value can be written. Both rest on the codec.
#pragma once

#include <cstdint>

namespace bxutf8conv {

// The codec's decoder restricted to well-formed sequences: overlong forms,
// the five- and six-byte forms, surrogates and values above U+10FFFF give
// ulvutf8::kInvalid. *length as with utf8_decodechar.
std::uint32_t decodeScalar(const char* text, int* length);

// UTF-8 of a scalar value (1 to 4 bytes) into out; the byte count.
int encodeScalar(std::uint32_t cp, char* out);

}  // namespace bxutf8conv
