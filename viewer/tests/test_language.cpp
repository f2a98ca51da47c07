/*
 * Checks the parsing of a binary language table and the choice of a text offset from it. A helper
 * builds the bytes, the parser turns them into pairs, and the selected index then shifts a text
 * number into its language's range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/language.h"

namespace {

std::string table(std::int16_t defaultLanguage, const std::vector<std::pair<int, int>>& pairs, int count = -1) {
    std::string b;
    auto put = [&](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    // Words are 16 bits, low byte first: count, default language, then the pairs. A negative count
    // stands for the real one.
    put(count < 0 ? static_cast<int>(pairs.size()) : count);
    put(defaultLanguage);
    for (auto [l, o] : pairs) {
        put(l);
        put(o);
    }
    return b;
}

}  // namespace

TEST(LanguageTable, SelectionAmongTheFirstTwentyPairs) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 25; ++i) pairs.push_back({100 + i, 1000 * i});
    struct Case {
        // 119 sits at index 19, the last one searched; 120 is in the table at index 20 and still
        // gives -1.
        int defaultLanguage;
        int selected;
    } cases[] = {{100, 0}, {119, 19}, {120, -1}, {124, -1}, {7, -1}};
    for (const Case& c : cases) {
        auto t = viewer::parseLanguageTable(table(static_cast<std::int16_t>(c.defaultLanguage), pairs));
        ASSERT_TRUE(t);
        EXPECT_EQ(viewer::SelectLanguage(*t), c.selected) << c.defaultLanguage;
    }
    auto t = viewer::parseLanguageTable(table(103, pairs));
    // Language 103 is pair 3 with offset 3000, so text 14 becomes 3014; index -1 leaves the number
    // unchanged.
    EXPECT_EQ(viewer::languageTextId(*t, viewer::SelectLanguage(*t), 14), 3014u);
    EXPECT_EQ(viewer::languageTextId(*t, -1, 14), 14u);
}

TEST(LanguageTable, ShortAndOverlongTables) {
    EXPECT_FALSE(viewer::parseLanguageTable("\x01"));
    // A count beyond the bytes keeps what is there; the rest stays (-1, -1).
    auto t = viewer::parseLanguageTable(table(5, {{5, 1}}, 300));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pairs[0], (std::pair<std::int16_t, std::int16_t>{5, 1}));
    EXPECT_EQ(t->pairs[1], (std::pair<std::int16_t, std::int16_t>{-1, -1}));
    EXPECT_EQ(viewer::SelectLanguage(*t), 0);
}
