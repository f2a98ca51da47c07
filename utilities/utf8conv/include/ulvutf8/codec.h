// The UTF-8 codec: one character at a time, and conversions between UTF-8
// and zero-terminated 8-bit (ISO 8859-1), 16-bit (UTF-16 code units) and
// 32-bit (code point) strings. Shared by the text-file converter and the
// installation custom actions, whose log texts depend on its exact results.
//
// Contract:
// - No state, no allocation; every function works in the caller's buffers
//   in one pass. Every string is zero-terminated; null inputs count as empty.
// - The decoder takes the one- to six-byte forms as they decode: overlong
//   forms and the surrogate range are accepted. It never reads past the
//   terminator. An invalid sequence is 0xFFFFFFFF and is skipped one byte at
//   a time by every function of the family.
// - Encoding covers U+0000 to U+FFFF (one to three bytes); every function
//   that encodes drops a character above U+FFFF. 16-bit units are encoded
//   one by one (surrogates are not paired).
// - Sizes are in elements of the output, including its terminator: at most
//   size - 1 are used for text. A size below 1 writes nothing.
#pragma once

#include <cstdint>

namespace ulvutf8 {

inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

// Decodes the character at the start of text. *length (when given) is set
// to its byte count for a valid sequence and left alone for an invalid one.
std::uint32_t utf8_decodechar(const char* text, int* length);
// Encodes cp into out (when given; not terminated) and sets *length (when
// given). 1 for U+0000..U+FFFF, else 0 with length 0.
int utf8_encodechar(std::uint32_t cp, char* out, int* length);

// Byte length, as strlen.
int utf8_length(const char* text);
// Appends text to destination, a buffer of size bytes, cutting only between
// characters (an invalid byte counts as one). 0 when all of text was
// appended, 1 when it was cut. The destination stays terminated.
int utf8_append(char* destination, int size, const char* text);
// Rewrites text in place: every valid, encodable character in its shortest
// form; invalid bytes and characters above U+FFFF removed. An overlong
// form of U+0000 is written as the terminator and so ends the text.
void utf8_clean(char* text);

// UTF-8 bytes needed (without terminator): 1 or 2 per 8-bit character, 1 to
// 3 per 16-bit unit; a code point above U+FFFF counts 0.
int utf8_sizeof8(const char* text8);
int utf8_sizeof16(const char16_t* text16);
int utf8_sizeof32(const std::uint32_t* text32);

// Appends the bytes of text8 as they stand while fewer than size - 1 bytes
// are in buffer. 0 when all were appended, else 1.
int utf8_appendbounded(char* buffer, int size, const char* text8);

// Number of valid characters.
int utf8_count(const char* text);
// 1 when no valid character lies above 255 / above U+FFFF.
int utf8_fits8(const char* text);
int utf8_fits16(const char* text);

// Valid characters of text into out (size elements, terminated): every one
// as a 32-bit value; those up to U+FFFF as units; those up to 255 as bytes.
// Others are dropped. Result: the number of elements written.
int utf8_to32(std::uint32_t* out, int size, const char* text);
int utf8_to16(char16_t* out, int size, const char* text);
int utf8_to8(char* out, int size, const char* text);

// UTF-8 of a string into out (size bytes, terminated). A character is
// written only whole and only while at most size - 1 bytes are used.
// 0 when the whole string was written, 1 when it stopped for lack of room.
int utf8_from32(char* out, int size, const std::uint32_t* text32);
int utf8_from16(char* out, int size, const char16_t* text16);
int utf8_from8(char* out, int size, const char* text8);

// The matching utf8_from conversion into the free part of buffer behind its
// current text (size minus the current length). 1 when there was no room.
int utf8_appendfrom8(char* buffer, int size, const char* text8);
int utf8_appendfrom16(char* buffer, int size, const char16_t* text16);
int utf8_appendfrom32(char* buffer, int size, const std::uint32_t* text32);

}  // namespace ulvutf8
