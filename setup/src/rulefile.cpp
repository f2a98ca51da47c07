/*
 * Splits a line of the rule file into its fields and builds such a line from fields. Writing
 * quotes every field, so commas and leading blanks inside one survive being read back.
 */
#include "rulefile.h"

namespace bxsetup {

// An empty field between commas is kept, but one after the last comma is not: a,,b gives three
// fields and "a", gives one. Blanks after an unquoted field stay part of it.
std::vector<std::u16string> rulefields(const std::u16string& line) {
    std::vector<std::u16string> out;
    std::size_t i = 0, n = line.size();
    for (;;) {
        while (i < n && line[i] == u' ') ++i;
        if (i >= n) break;  // the line ends before this field
        if ((line[i] == u'"' || line[i] == u'\'')) {
            char16_t q = line[i];
            std::size_t close = line.find(q, i + 1);
            if (close == std::u16string::npos) {
                out.push_back(line.substr(i + 1));
                break;
            }
            out.push_back(line.substr(i + 1, close - i - 1));
            std::size_t comma = line.find(u',', close + 1);
            if (comma == std::u16string::npos) break;
            i = comma + 1;
        } else {
            std::size_t comma = line.find(u',', i);
            if (comma == std::u16string::npos) {
                out.push_back(line.substr(i));
                break;
            }
            out.push_back(line.substr(i, comma - i));
            i = comma + 1;
        }
    }
    return out;
}

std::optional<std::u16string> quotefield(const std::u16string& field) {
    bool dq = field.find(u'"') != std::u16string::npos;
    bool sq = field.find(u'\'') != std::u16string::npos;
    // The reader knows no escape for a quote, so a field with both kinds would end early when read
    // back.
    if (dq && sq) return std::nullopt;
    char16_t q = dq ? u'\'' : u'"';
    return std::u16string(1, q) + field + q;
}

std::optional<std::u16string> ruleline(const std::vector<std::u16string>& fields) {
    std::u16string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        auto q = quotefield(fields[k]);
        if (!q) return std::nullopt;
        if (k) out += u", ";
        out += *q;
    }
    return out;
}

}  // namespace bxsetup
