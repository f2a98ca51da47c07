// The values of the bars' boxes without a display: the zoom box's items and
// typed input, the font-size box and the line-width box.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace viewer {

// Zoom box: items in list order; textId 0 means the item shows `text`.
struct ZoomBoxItem {
    int textId;
    const char16_t* text;
    int value;
};
const std::array<ZoomBoxItem, 14>& zoomBoxItems();
inline constexpr int kZoomBoxStart = -3;
// The item of a value, -1 when it has none (the box then shows "%d%%").
int zoomBoxItemOf(int value);
std::u16string zoomBoxValueText(int value);  // "%d%%"

// Enter in the zoom box. The named texts are viewer texts 46, 40, 41, 42,
// 43, 44 and 45, matched exactly (with case).
struct ZoomBoxEntry {
    std::optional<int> value;  // the new zoom value
    int errorText = 0;         // 11 or 12: a box with that viewer text
    bool restore = false;      // show the current value again and apply it
};
ZoomBoxEntry zoomBoxEnter(const std::u16string& text, const std::array<std::u16string, 7>& names);

// Font-size box: items "8".."72".
inline constexpr std::array<int, 16> kFontSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
int fontSizeItemOf(int size);  // -1 for a size without item
// The selected item's size, else the absolute value of the number at the
// start of the edit text (0 when none or out of range).
int fontSizeOf(int item, const std::u16string& editText);
// Enter in the size box: the size, or none for text 11 (empty, zero, out
// of range).
std::optional<int> fontSizeEnter(const std::u16string& editText);

// Line-width box: items "1".."6" carrying these widths.
inline constexpr std::array<int, 6> kLineWidths = {1, 3, 7, 11, 17, 25};
int lineWidthItemOf(int width);  // -1 when no item carries it
int lineWidthOf(int item);       // 1 for no selection

// The absolute value of the leading decimal number of a text (blanks
// first, sign allowed); 0 when there is none, nullopt when it is beyond
// the int range.
std::optional<int> leadingNumber(const std::u16string& text);

}  // namespace viewer
