// The one text codec of the suite. Narrow text is in the process's ANSI code
// page (UTF-8, 65001, unless ULV_ANSI_CODEPAGE names another Windows code
// page); wide text is UTF-16 in char16_t. Conversions never fail: invalid
// input becomes U+FFFD (or the default character when narrowing).
#pragma once

#include <string>
#include <string_view>

#include "w32/types.h"

namespace w32 {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_DEFAULTCHAR = 0x40;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

namespace text {

inline constexpr char16_t kReplacement = 0xFFFD;

// Length of a NUL-terminated UTF-16 text (0 for null).
ULV_API std::size_t length(const WCHAR* s);
// A view of a NUL-terminated UTF-16 text (empty for null).
inline std::u16string_view view(const WCHAR* s) { return s ? std::u16string_view(s, length(s)) : std::u16string_view(); }

// UTF-8 <-> UTF-16. Each maximal invalid subpart of UTF-8 (and each lone
// surrogate of UTF-16) becomes one U+FFFD.
ULV_API std::u16string utf8ToUtf16(std::string_view utf8);
ULV_API std::string utf16ToUtf8(std::u16string_view utf16);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
ULV_API bool isValidUtf8(std::string_view bytes);

// The process's ANSI code page: 65001 unless ULV_ANSI_CODEPAGE (read once, at
// first use) names another supported code page; an unsupported or malformed
// value leaves 65001. The OEM code page is 437 when the ANSI code page is not
// UTF-8, else 65001 too.
ULV_API UINT ansiCodePage();
ULV_API UINT oemCodePage();
// CP_ACP, CP_THREAD_ACP, CP_OEMCP and CP_MACCP (10000) resolved to a number.
ULV_API UINT resolveCodePage(UINT codePage);
// Any supported code page <-> UTF-16. Unmappable characters become '?' (or
// `defaultChar`) when narrowing and U+FFFD when widening; an unsupported code
// page converts as the ANSI code page. Besides the byte code pages, 1200 and
// 1201 mean UTF-16LE / UTF-16BE bytes (units kept as they are). In 874 and
// 1250..1258 an unassigned byte of 0x80..0x9F stands for the C1 control of
// the same number, both ways, as in the Windows tables.
ULV_API std::u16string toWide(std::string_view bytes, UINT codePage = CP_ACP);
ULV_API std::string fromWide(std::u16string_view wide, UINT codePage = CP_ACP, char defaultChar = '?');
// ANSI <-> UTF-8 (identity when the ANSI code page is UTF-8); used for paths
// and names handed to the kernel, which are UTF-8 here.
ULV_API std::string ansiToUtf8(std::string_view ansi);
ULV_API std::string utf8ToAnsi(std::string_view utf8);
// True when the code page can be converted here (by toWide/fromWide).
ULV_API bool isSupportedCodePage(UINT codePage);

// Internet charset names (MIME, case-insensitive: "utf-8", "iso-8859-1",
// "windows-1252", "shift_jis", "us-ascii", "big5", ...) to a code page number;
// 0 when the name is unknown or its code page is not supported here.
ULV_API UINT codePageFromCharset(std::string_view charset);
// The preferred charset name of a code page ("utf-8" for 65001,
// "windows-1252" for 1252, "iso-8859-1" for 28591); empty when it has none.
ULV_API std::string charsetFromCodePage(UINT codePage);

// Cutting to a limit without splitting a UTF-8 sequence / a surrogate pair:
// the largest length <= max at a character boundary.
ULV_API std::size_t utf8CutLength(std::string_view s, std::size_t max);
ULV_API std::size_t utf16CutLength(std::u16string_view s, std::size_t max);
// The same for bytes of a code page (CP_ACP: the ANSI code page): UTF-8
// sequences, and the two-byte (932, 936, 949, 950, 1361, EUC) and four-byte
// (54936) characters of the multi-byte code pages stay whole; single-byte
// code pages cut at max.
ULV_API std::size_t ansiCutLength(std::string_view s, std::size_t max, UINT codePage = CP_ACP);
// The bytes of the character that begins at s[i] in a multi-byte code page
// other than UTF-8 (1 for a single byte or in a single-byte code page); it
// may reach past the end of s.
ULV_API std::size_t dbcsCharacterLength(std::string_view s, std::size_t i, UINT codePage = CP_ACP);

namespace detail {
// Replaces the ANSI code page of the process (tests only; conversions running
// meanwhile may use either). 0 restores ULV_ANSI_CODEPAGE's choice.
ULV_API void setAnsiCodePage(UINT codePage);
}  // namespace detail

}  // namespace text

ULV_API UINT GetACP();
ULV_API UINT GetOEMCP();
// True for the code pages MultiByteToWideChar / WideCharToMultiByte accept
// (every supported one except 1200/1201, which are not byte code pages).
ULV_API BOOL IsValidCodePage(UINT codePage);
// The Windows contracts: cch/cb -1 means NUL-terminated (the terminator is
// converted and counted), an explicit length adds no terminator; a zero
// output size asks for the size needed; an output too small gives 0 with
// ERROR_INSUFFICIENT_BUFFER (the output then holds the part that fits, cut at
// a character boundary); a null input, a zero or negative length other than
// -1, an unsupported code page, or a default character / used-default flag
// with CP_UTF8 or CP_UTF7 give 0 with ERROR_INVALID_PARAMETER; flags the code
// page does not take give ERROR_INVALID_FLAGS; MB_ERR_INVALID_CHARS /
// WC_ERR_INVALID_CHARS give 0 with ERROR_NO_UNICODE_TRANSLATION on invalid
// input. Without those flags invalid input becomes U+FFFD (or the default
// character). The CP_UTF8 / CP_UTF7 rules on flags and default characters
// apply when the caller names those code pages; through CP_ACP (UTF-8 by
// default here) the flags, default character and used-default flag of code
// written for an 8-bit code page are accepted (the default character is not
// used for UTF-8: lone surrogates become U+FFFD and set the used flag).
ULV_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst);
ULV_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                                LPCSTR defaultChar, LPBOOL usedDefaultChar);

}  // namespace w32
