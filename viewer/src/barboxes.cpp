/*
 * Maps between the entries of the zoom, font size and line width boxes and the numbers behind
 * them, in both directions. Choices are looked up in fixed tables, while typed text goes through
 * leadingNumber, where 0 stands for text without a usable number. Callers then decide what 0
 * means: zoomBoxEnter goes on to compare names, fontSizeEnter refuses it. Nothing here keeps
 * state.
 */
#include "viewer/barboxes.h"

#include "viewer/zoom.h"

namespace viewer {

namespace {
// An item has either a literal text with id 0, or a text id with no literal. The order is the item
// index that zoomBoxItemOf returns, so 200 gives 6 and -4 gives 9.
constexpr std::array<ZoomBoxItem, 14> kZoomItems = {{{0, u"25%", 25},
                                                     {0, u"50%", 50},
                                                     {0, u"75%", 75},
                                                     {46, nullptr, 100},
                                                     {0, u"125%", 125},
                                                     {0, u"150%", 150},
                                                     {0, u"200%", 200},
                                                     {0, u"400%", 400},
                                                     {40, nullptr, -1},
                                                     {41, nullptr, -4},
                                                     {42, nullptr, -5},
                                                     {43, nullptr, -6},
                                                     {44, nullptr, -2},
                                                     {45, nullptr, -3}}};
// The values of the named texts 46, 40, 41, 42, 43, 44, 45.
constexpr std::array<int, 7> kNamedValues = {100, -1, -4, -5, -6, -2, -3};

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

const std::array<ZoomBoxItem, 14>& zoomBoxItems() { return kZoomItems; }

// The result -1 means that no item has this value, as for 60; as an argument, -1 is the value of
// item 8.
int zoomBoxItemOf(int value) {
    for (std::size_t i = 0; i < kZoomItems.size(); ++i)
        if (kZoomItems[i].value == value) return int(i);
    return -1;
}

std::u16string zoomBoxValueText(int value) { return ascii(std::to_string(value)) + u"%"; }

std::optional<int> leadingNumber(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    // A sign was stepped over and is not kept, so "-50" reads as 50 and typed digits cannot yield
    // the negative values of named items.
    std::string digits;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') digits.push_back(char(text[i++]));
    // No digits at all also ends here, because an empty string has no character other than 0.
    if (digits.find_first_not_of('0') == std::string::npos) return 0;
    // The typed-zoom reader checks the range; a number it refuses is beyond int.
    return parseZoomInput(digits);
}

// The names must come in the order of kNamedValues, since a match is turned into a value by its
// index.
ZoomBoxEntry zoomBoxEnter(const std::u16string& text, const std::array<std::u16string, 7>& names) {
    ZoomBoxEntry e;
    if (text.empty()) {
        e.errorText = 11;
        e.restore = true;
        return e;
    }
    if (text.size() >= 11) {
        e.errorText = 12;
        e.restore = true;
        return e;
    }
    std::optional<int> n = leadingNumber(text);
    if (!n) {
        // Beyond the int range: refused, never wrapped.
        e.errorText = 11;
        return e;
    }
    // A number wins over the names and trailing text is ignored: "75%" gives 75.
    if (*n != 0) {
        e.value = *n;
        return e;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == text) {
            e.value = kNamedValues[i];
            return e;
        }
    e.errorText = 11;
    return e;
}

int fontSizeItemOf(int size) {
    for (std::size_t i = 0; i < kFontSizes.size(); ++i)
        if (kFontSizes[i] == size) return int(i);
    return -1;
}

// A valid list item takes precedence; otherwise the edit text is read, with 0 for text without a
// number or one beyond the range.
int fontSizeOf(int item, const std::u16string& editText) {
    if (item >= 0 && item < int(kFontSizes.size())) return kFontSizes[std::size_t(item)];
    return leadingNumber(editText).value_or(0);
}

std::optional<int> fontSizeEnter(const std::u16string& editText) {
    std::optional<int> n = leadingNumber(editText);
    if (!n || *n == 0) return std::nullopt;
    return n;
}

int lineWidthItemOf(int width) {
    for (std::size_t i = 0; i < kLineWidths.size(); ++i)
        if (kLineWidths[i] == width) return int(i);
    return -1;
}

// Item 0, no selection (-1) and an index past the end all give width 1.
int lineWidthOf(int item) {
    if (item >= 1 && item < int(kLineWidths.size())) return kLineWidths[std::size_t(item)];
    return 1;
}

}  // namespace viewer
