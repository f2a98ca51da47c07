// The Win32 conversion calls on top of the codec, with the Windows argument
// checks, sizes and errors.
#include <algorithm>
#include <cstring>

#include "text_internal.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32 {

namespace {

constexpr DWORD kMbKnownFlags = 0x0F;  // precomposed, composite, glyph chars, error on invalid
constexpr DWORD kWcDiscardNs = 0x10;
constexpr DWORD kWcSepChars = 0x20;
constexpr DWORD kWcKnownFlags =
    WC_COMPOSITECHECK | kWcDiscardNs | kWcSepChars | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS;
constexpr UINT kGb18030 = 54936;

// Zero is the failure result of both conversion calls, so they can set the error and return in one
// statement.
int fail(DWORD code) {
    SetLastError(code);
    return 0;
}

}  // namespace

UINT GetACP() { return text::ansiCodePage(); }
UINT GetOEMCP() { return text::oemCodePage(); }

BOOL IsValidCodePage(UINT codePage) {
    // These placeholders are refused, so the conversion calls pass a code page through
    // resolveCodePage before asking here.
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP) return FALSE;
    return codePage != 1200 && codePage != 1201 && text::isSupportedCodePage(codePage);
}

// The flag rules of CP_UTF8 and CP_UTF7 apply when the caller names them.
// Reached through CP_ACP (the ANSI code page being UTF-8 here), the flags and
// default character that code written for an 8-bit code page passes are
// accepted, so that such code keeps working.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst) {
    // A count of -1 means the source runs to its terminator; zero and lower counts are errors. A
    // null dst is accepted only with cchDst 0, the size query.
    if (!src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (cchDst > 0 && !dst)) return fail(ERROR_INVALID_PARAMETER);
    UINT cp = text::resolveCodePage(codePage);
    if (!IsValidCodePage(cp)) return fail(ERROR_INVALID_PARAMETER);
    // The UTF-8 and UTF-7 rules test the page the caller named, the GB18030 rule the resolved one.
    // MB_PRECOMPOSED therefore fails with CP_UTF8 but passes with a CP_ACP that resolves to UTF-8.
    if ((flags & ~kMbKnownFlags) || ((codePage == CP_UTF8 || cp == kGb18030) && (flags & ~MB_ERR_INVALID_CHARS)) ||
        (codePage == CP_UTF7 && flags))
        return fail(ERROR_INVALID_FLAGS);

    // With -1 the terminator is converted and counted too: "ab" gives n = 3, while a cbSrc of 2
    // gives n = 2 and no terminator in the output.
    std::size_t n = cbSrc == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbSrc);
    auto d = text::internal::decode(std::string_view(src, n), cp);
    if (d.invalid && (flags & MB_ERR_INVALID_CHARS)) return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (d.text.size() > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_ARITHMETIC_OVERFLOW);
    int size = static_cast<int>(d.text.size());
    if (cchDst == 0) return size;
    if (size > cchDst) {
        // A short buffer still receives the front of the text, though the call returns 0.
        std::size_t fit = text::utf16CutLength(d.text, static_cast<std::size_t>(cchDst));
        std::copy_n(d.text.data(), fit, dst);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy_n(d.text.data(), d.text.size(), dst);
    return size;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (cbDst > 0 && !dst)) return fail(ERROR_INVALID_PARAMETER);
    UINT cp = text::resolveCodePage(codePage);
    if (!IsValidCodePage(cp)) return fail(ERROR_INVALID_PARAMETER);
    bool namedUtf = codePage == CP_UTF8 || codePage == CP_UTF7;
    if (namedUtf && (defaultChar || usedDefaultChar)) return fail(ERROR_INVALID_PARAMETER);
    // WC_ERR_INVALID_CHARS depends on the resolved page: CP_ACP takes it when it stands for UTF-8,
    // but not when it stands for an 8-bit page.
    if ((flags & ~kWcKnownFlags) || (codePage == CP_UTF8 && (flags & ~WC_ERR_INVALID_CHARS)) ||
        (codePage == CP_UTF7 && flags) ||
        ((flags & WC_ERR_INVALID_CHARS) && cp != CP_UTF8 && cp != kGb18030))
        return fail(ERROR_INVALID_FLAGS);

    std::size_t n = cchSrc == -1 ? text::length(src) + 1 : static_cast<std::size_t>(cchSrc);
    std::string_view def = "?";
    if (defaultChar && *defaultChar) def = std::string_view(defaultChar, std::min<std::size_t>(std::strlen(defaultChar), 2));
    // npos lets a size query encode the whole text. Otherwise the encoder has to stop within cbDst
    // bytes, a limit the memcpy below relies on.
    std::size_t limit = cbDst == 0 ? std::string::npos : static_cast<std::size_t>(cbDst);
    auto e = text::internal::encode(std::u16string_view(src, n), cp, def, limit);
    if (e.invalid && (flags & WC_ERR_INVALID_CHARS)) return fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before the size checks, so the caller learns of a substitution even when the buffer
    // proves too small.
    if (usedDefaultChar) *usedDefaultChar = e.usedDefault ? TRUE : FALSE;
    if (e.bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_ARITHMETIC_OVERFLOW);
    if (cbDst == 0) return static_cast<int>(e.bytes.size());
    std::memcpy(dst, e.bytes.data(), e.bytes.size());
    if (!e.complete) return fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(e.bytes.size());
}

}  // namespace w32
