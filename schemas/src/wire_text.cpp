// Narrow and wide text at the SOAP boundary.
#include "ulvsoap/wire_text.h"

#include "w32/text.h"

namespace ulvsoap {

// Under a UTF-8 code page, valid text is copied as it is and anything else takes the way through
// UTF-16 and back; under other code pages the text is converted from the code page by way of
// UTF-16.
std::string toWire(std::string_view ansi)
{
    namespace text = w32::text;
    if (text::ansiCodePage() == w32::CP_UTF8)
        return text::isValidUtf8(ansi) ? std::string(ansi) : text::utf16ToUtf8(text::utf8ToUtf16(ansi));
    return text::utf16ToUtf8(text::toWide(ansi));
}

std::string fromWire(std::string_view utf8)
{
    namespace text = w32::text;
    if (text::ansiCodePage() == w32::CP_UTF8)
        return text::isValidUtf8(utf8) ? std::string(utf8) : text::utf16ToUtf8(text::utf8ToUtf16(utf8));
    return text::fromWide(text::utf8ToUtf16(utf8));
}

std::wstring toWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A pair becomes one character: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 (hex).
        // The bound on i keeps a high surrogate at the very end from reading past the text; it
        // becomes FFFD below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::u16string fromWide(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        // Surrogate values and values past 10FFFF have no UTF-16 form of their own; a negative
        // wchar_t turns into a huge value in the cast and is caught here too.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            // The reverse of toWide: 1F600 leaves F600, whose upper bits 3D and lower ten bits 200
            // give D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace ulvsoap
