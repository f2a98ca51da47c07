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

// The process's ANSI code page: 65001 unless ULV_ANSI_CODEPAGE names another.
ULV_API UINT ansiCodePage();
// Any supported code page <-> UTF-16. Unmappable characters become '?' when
// narrowing (or U+FFFD when widening).
ULV_API std::u16string toWide(std::string_view bytes, UINT codePage = CP_ACP);
ULV_API std::string fromWide(std::u16string_view wide, UINT codePage = CP_ACP);
// ANSI <-> UTF-8 (identity when the ANSI code page is UTF-8); used for paths
// and names handed to the kernel, which are UTF-8 here.
ULV_API std::string ansiToUtf8(std::string_view ansi);
ULV_API std::string utf8ToAnsi(std::string_view utf8);
// True when the code page can be converted here.
ULV_API bool isSupportedCodePage(UINT codePage);

// Cutting to a limit without splitting a UTF-8 sequence / a surrogate pair:
// the largest length <= max at a character boundary.
ULV_API std::size_t utf8CutLength(std::string_view s, std::size_t max);
ULV_API std::size_t utf16CutLength(std::u16string_view s, std::size_t max);

}  // namespace text

ULV_API UINT GetACP();
ULV_API UINT GetOEMCP();
ULV_API BOOL IsValidCodePage(UINT codePage);
// The Windows contracts: cch/cb -1 means NUL-terminated (the terminator is
// converted and counted); a zero output size asks for the size needed; an
// output too small gives 0 with ERROR_INSUFFICIENT_BUFFER.
ULV_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst);
ULV_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                                LPCSTR defaultChar, LPBOOL usedDefaultChar);

}  // namespace w32
