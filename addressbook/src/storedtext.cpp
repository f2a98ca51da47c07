#include "bxbook/storedtext.h"

#include "w32/text.h"

namespace bxbook {

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";

// Length of text without an incomplete UTF-8 sequence at its end.
std::size_t completeUtf8Length(std::string_view s) {
    std::size_t n = s.size();
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
        std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

}  // namespace

std::u16string_view cutWide(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return text;
    return text.substr(0, w32::text::utf16CutLength(text, maxUnits));
}

std::string_view cutAnsi(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    return text.substr(0, w32::text::ansiCutLength(text, maxBytes));
}

std::string EncodeStoredText(std::u16string_view text, std::size_t fieldBytes) {
    if (fieldBytes < 4) return {};
    std::string utf8 = w32::text::utf16ToUtf8(text);
    utf8.resize(w32::text::utf8CutLength(utf8, fieldBytes - 1 - 3));
    return std::string(kMark, 3) + utf8;
}

std::u16string DecodeStoredText(std::string_view field) {
    std::size_t n = 0;
    while (n < field.size() && field[n]) ++n;
    field = field.substr(0, n);
    if (field.size() > 2 && field.substr(0, 3) == std::string_view(kMark, 3)) {
        std::string_view body = field.substr(3);
        return w32::text::utf8ToUtf16(body.substr(0, completeUtf8Length(body)));
    }
    // Under UTF-8 an older book of a Windows client reads as that client's
    // usual code page rather than as replacement characters.
    if (w32::text::ansiCodePage() == w32::CP_UTF8 && !w32::text::isValidUtf8(field))
        return w32::text::toWide(field, 1252);
    return w32::text::toWide(field, w32::CP_ACP);
}

}  // namespace bxbook
