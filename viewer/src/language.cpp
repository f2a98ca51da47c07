/*
 * Reads a table of language and offset pairs from bytes and uses it to shift text ids. The parsed
 * table is searched for its default language, and the position found is then passed to
 * languageTextId, which adds that pair's offset or returns the id unchanged for -1.
 */
#include "viewer/language.h"

namespace viewer {
namespace {

std::int16_t i16At(std::string_view bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::optional<LanguageTable> parseLanguageTable(std::string_view bytes) {
    if (bytes.size() < 4) return std::nullopt;
    LanguageTable t;
    int count = i16At(bytes, 0);
    t.defaultLanguage = i16At(bytes, 2);
    for (int i = 0; i < count && i < 100; ++i) {
        std::size_t at = 4 + static_cast<std::size_t>(i) * 4;
        // A table shorter than its count keeps the pairs that fit.
        if (at + 4 > bytes.size()) break;
        t.pairs[i] = {i16At(bytes, at), i16At(bytes, at + 2)};
    }
    return t;
}

int SelectLanguage(const LanguageTable& table) {
    for (int i = 0; i < 100; ++i)
        if (table.pairs[i].first == table.defaultLanguage) return i < 20 ? i : -1;
    return -1;
}

unsigned languageTextId(const LanguageTable& table, int selected, unsigned id) {
    if (selected < 0 || selected >= 100) return id;
    // A negative offset works through unsigned wraparound: id 1000 with offset -100 gives 900.
    return id + static_cast<unsigned>(table.pairs[selected].second);
}

}  // namespace viewer
