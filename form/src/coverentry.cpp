#include "bxform/coverlist.h"

#include <algorithm>
#include <cstring>

#include "w32/text.h"

// The entry form of the online cover pages, without the service: the option
// page splits what the history holds.
namespace bxform {
namespace {

// Decimal reading: leading blanks and a sign, up to the first other
// character, 0 without digits; saturates instead of overflowing.
int readDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > 0x7FFFFFFFLL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    return static_cast<int>(value);
}

}  // namespace

int CCoverListClient::SplitCoverEntry(const std::u16string& entry, std::u16string& name, std::size_t nameCapacity,
                                      int& number) {
    name.clear();
    number = 0;
    const auto dot = entry.rfind(u'.');
    if (dot == std::u16string::npos) return 0;
    const std::size_t keep = nameCapacity == 0 ? 0 : std::min(dot, nameCapacity - 1);
    name.assign(entry, 0, w32::text::utf16CutLength(std::u16string_view(entry).substr(0, dot), keep));
    number = readDecimal(std::u16string_view(entry).substr(dot + 1));
    return 1;
}

int CCoverListClient::HasDot(const char* text) { return text && std::strchr(text, '.') ? 1 : 0; }

}  // namespace bxform
