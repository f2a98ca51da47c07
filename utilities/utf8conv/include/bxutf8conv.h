// bxutf8conv: tells how a text file is encoded and converts text files to
// and from UTF-8. A module loaded by path (bxutf8conv.so in the program
// folder); its callers look the exports up by name. No state, no log.
//
// Paths are narrow text in the ANSI code page. Every export returns one of
// the results below. A converted file is written to a temporary file beside
// the destination and renamed onto it only when the whole conversion
// succeeded; on failure no destination file is created or changed.
#pragma once

#include <cstdint>

// Text file formats, told by the first bytes of a file.
inline constexpr int BXUTF8CONV_FORMAT_PLAIN = 0;    // no mark: ISO 8859-1
inline constexpr int BXUTF8CONV_FORMAT_UTF8 = 1;     // EF BB BF
inline constexpr int BXUTF8CONV_FORMAT_UTF16LE = 2;  // FF FE
inline constexpr int BXUTF8CONV_FORMAT_UTF16BE = 3;  // FE FF
inline constexpr int BXUTF8CONV_FORMAT_NCR = 4;      // "&#xFEFF;": 7-bit with "&#x%04X;" references

// Flags of bxutf8conv_convertUTF8textfileto besides the target format in the
// low 16 bits.
inline constexpr std::uint32_t BXUTF8CONV_FLAG_ANYSOURCE = 0x10000;  // the source need not be marked UTF-8
inline constexpr std::uint32_t BXUTF8CONV_FLAG_NOMARK = 0x20000;     // write no byte-order mark

// Results.
inline constexpr int BXUTF8CONV_OK = 0;
inline constexpr int BXUTF8CONV_FILEERROR = 2;  // a file could not be opened, created, read or written
inline constexpr int BXUTF8CONV_BADFORMAT = 4;  // the source is not in the format needed, or holds
                                                // text the target cannot express
inline constexpr int BXUTF8CONV_BADARG = 5;     // null or empty path, null output, target above 4

// Widths reported by bxutf8conv_examineUTF8textfile.
inline constexpr int BXUTF8CONV_WIDTH_8 = 0;   // every character below 256
inline constexpr int BXUTF8CONV_WIDTH_16 = 1;  // some character needs 16 bits
inline constexpr int BXUTF8CONV_WIDTH_32 = 2;  // some character lies above U+FFFF

#define BXUTF8CONV_API __attribute__((visibility("default")))

extern "C" {

// Reads up to 16 bytes and sets *format (0 for a file shorter than 2 bytes).
BXUTF8CONV_API int bxutf8conv_gettextfileformat(const char* path, int* format);

// Writes the source as UTF-8 with a mark. A UTF-8 source is copied; ISO
// 8859-1 and UTF-16 sources are converted (a UTF-16 surrogate pair becomes
// one four-byte sequence; a last odd byte is ignored; U+FEFF is not
// written). A lone surrogate or a format-4 source gives 4.
BXUTF8CONV_API int bxutf8conv_converttextfiletoUTF8(const char* source, const char* destination);

// Writes a UTF-8 source in the target format (flags & 0xFFFF: 0 ISO 8859-1,
// 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE, 4 references). Only well-formed
// sequences are characters: other bytes, overlong forms and encoded
// surrogates are dropped a byte at a time, as are zero bytes; U+FEFF is
// dropped. Characters above U+FFFF are kept (four bytes, a surrogate pair,
// a reference of five or six digits); a character above 255 in target 0
// gives 4.
BXUTF8CONV_API int bxutf8conv_convertUTF8textfileto(const char* source, const char* destination, std::uint32_t flags);

// Sets *width for a marked UTF-8 file, judging only well-formed sequences.
BXUTF8CONV_API int bxutf8conv_examineUTF8textfile(const char* path, int* width);

}  // extern "C"
