// Profile reads and writes against the ini file itself.
#include "profile_source.h"

#include "profile_names.h"
#include "w32/error.h"

namespace w32::profile::detail {

namespace {

bool hasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

}  // namespace

bool checkFileWrite(std::u16string_view section, const std::u16string_view* key, const std::u16string_view* value) {
    bool ok = !hasLineBreak(section) && section.find(u']') == std::u16string_view::npos;
    if (ok && key) {
        std::u16string_view k = trim(*key);
        ok = !hasLineBreak(k) && k.find(u'=') == std::u16string_view::npos &&
             (k.empty() || (k.front() != u';' && k.front() != u'['));
    }
    if (ok && value) ok = !hasLineBreak(*value);
    if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
    return ok;
}

bool checkFileLines(const std::vector<std::u16string>& lines) {
    for (const auto& line : lines) {
        std::u16string_view t = trim(line);
        if (hasLineBreak(line) || (!t.empty() && t.front() == u'[')) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

ReadValue readValue(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    Loaded file = load(where.path);
    if (file.error) return {file.error, std::nullopt};
    return {0, file.doc->value(section, key)};
}

ReadList readKeys(const IniPath& where, std::u16string_view section) {
    Loaded file = load(where.path);
    if (file.error) return {file.error, std::nullopt};
    return {0, file.doc->keyNames(section)};
}

ReadList readSection(const IniPath& where, std::u16string_view section) {
    Loaded file = load(where.path);
    if (file.error) return {file.error, std::nullopt};
    return {0, file.doc->sectionLines(section)};
}

ReadList readSectionNames(const IniPath& where) {
    Loaded file = load(where.path);
    if (file.error) return {file.error, std::vector<std::u16string>()};
    return {0, file.doc->sectionNames()};
}

bool writeValue(const IniPath& where, std::u16string_view section, std::u16string_view key,
                std::u16string_view value) {
    if (!checkFileWrite(section, &key, &value)) return false;
    return update(where, [&](Document& doc) { return doc.setValue(section, key, value); });
}

bool removeKey(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    return update(where, [&](Document& doc) { return doc.deleteKey(section, key); });
}

bool removeSection(const IniPath& where, std::u16string_view section) {
    return update(where, [&](Document& doc) { return doc.deleteSection(section); });
}

bool writeSection(const IniPath& where, std::u16string_view section, const std::vector<std::u16string>& lines) {
    if (!checkFileWrite(section, nullptr, nullptr) || !checkFileLines(lines)) return false;
    return update(where, [&](Document& doc) {
        doc.replaceSection(section, lines);
        return true;
    });
}

}  // namespace w32::profile::detail
