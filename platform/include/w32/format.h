// The Windows printf rules, for narrow and wide text, in one engine used by
// every module (never glibc's %ls: wide text is UTF-16 here).
//
// In narrow formats %s is narrow text and %S wide; in wide formats %s is wide
// and %S narrow; %hs is always narrow and %ls / %ws always wide; likewise %c
// / %C. Size prefixes: h (16 bit), l (32 bit, as on Windows), ll and I64 (64
// bit), I32, I (pointer size), z. Flags, width, precision and '*' as in C.
// %p prints the pointer as 16 upper-case hex digits. %n writes nothing.
// A null string argument prints "(null)". Narrow output is in the ANSI code
// page: an argument of the other width is converted with the codec. Width
// and precision count code units (bytes of narrow, UTF-16 units of wide
// text); the precision of a string counts units of the argument and never
// splits a character (a UTF-8 sequence when the ANSI code page is UTF-8, a
// surrogate pair). An unknown conversion is kept as text.
#pragma once

#include <cstdarg>
#include <string>

#include "w32/types.h"

namespace w32 {

namespace fmt {
ULV_API std::string vformat(const char* format, va_list args);
ULV_API std::u16string vformat(const WCHAR* format, va_list args);
ULV_API std::string format(const char* format, ...);
ULV_API std::u16string format(const WCHAR* format, ...);
}  // namespace fmt

// The C runtime's counted forms: at most `count` characters are written; when
// the result does not fit, `count` characters are written without a
// terminator and -1 is returned; when it fits exactly, no terminator is
// written and `count` is returned; otherwise the length without terminator.
// When cut, the part written ends at a character boundary and the rest up to
// `count` is filled with zeros. A null buffer with count 0 returns the length
// needed; a null buffer with count > 0 or a null format returns -1.
ULV_API int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args);
ULV_API int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args);
ULV_API int _snprintf(char* buffer, std::size_t count, const char* format, ...);
ULV_API int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
// The user32 forms: the output is cut to 1,024 characters including the
// terminator (always terminated, cut at a character boundary); the result is
// the length written (0 for a null buffer).
ULV_API int wvsprintfA(char* buffer, const char* format, va_list args);
ULV_API int wvsprintfW(WCHAR* buffer, const WCHAR* format, va_list args);
ULV_API int wsprintfA(char* buffer, const char* format, ...);
ULV_API int wsprintfW(WCHAR* buffer, const WCHAR* format, ...);

}  // namespace w32
