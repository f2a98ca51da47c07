// The language table of a string module (its RCDATA 1): as little-endian
// i16 values the entry count, the default language number, then count pairs
// (language number, string-id offset). At most 100 pairs are kept; the rest
// of the 100 are (-1, -1). Only a default found among the first 20 pairs is
// selected.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace viewer {

struct LanguageTable {
    std::int16_t defaultLanguage = -1;
    std::array<std::pair<std::int16_t, std::int16_t>, 100> pairs;
    LanguageTable() { pairs.fill({-1, -1}); }
};

// None when the bytes are too short for the count and the default.
std::optional<LanguageTable> parseLanguageTable(std::string_view bytes);
// The index of the selected pair, -1 for none.
int SelectLanguage(const LanguageTable& table);
// The text id to load: id plus the offset of the selected pair, or id when
// none is selected.
unsigned languageTextId(const LanguageTable& table, int selected, unsigned id);

}  // namespace viewer
