// Profile reads and writes: the registry for mapped sections (with the
// fallbacks and write-throughs their mapping names), the ini file otherwise.
#include "profile_source.h"

#include <unordered_set>

#include "profile_mapping.h"
#include "profile_names.h"
#include "registry_store.h"
#include "w32/error.h"

namespace w32::profile::detail {

namespace {

// Serves reads and writes of ini sections from either the registry or the file. A call first asks
// mappingOf for the section's SectionMapping; forKey then gives the place of one key, and a null
// result sends that key to the file. Reads try the registry and go on to the file unless the
// location is registry-only. Writes check the text meant for the file, then change the registry,
// then the file if the mapping asks for both. List reads merge the two sources through NameList,
// registry entries first.
bool hasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// Looks the mapping up afresh for each call, by the file's base name only. An unmapped file and an
// unmapped section both give nullopt, so callers need a single test to choose the file.
std::optional<SectionMapping> mappingOf(const IniPath& where, std::u16string_view section) {
    auto file = FileMapping::find(where.base);
    if (!file) return std::nullopt;
    return file->section(section);
}

// Names without case, in the order they were first added.
class NameList {
public:
    // The folded form goes into the set and the spelling as given into the list, so after "Path"
    // an add of "PATH" returns false and "Path" stays.
    bool add(std::u16string name) {
        if (!seen_.insert(registry::detail::fold(name)).second) return false;
        names_.push_back(std::move(name));
        return true;
    }
    bool contains(std::u16string_view name) const { return seen_.count(registry::detail::fold(name)) != 0; }
    // Moves the names out but leaves the set filled, so the list is spent after this call.
    std::vector<std::u16string> take() { return std::move(names_); }

private:
    std::unordered_set<std::u16string> seen_;
    std::vector<std::u16string> names_;
};

// Returns false so that a caller can set the last error and leave in one statement.
bool fail(LONG rc) {
    SetLastError(static_cast<DWORD>(rc));
    return false;
}

// The registry's entries of a mapped section (name, value), nullopt when the
// registry holds nothing for it.
std::optional<std::vector<std::pair<std::u16string, std::u16string>>> registryEntries(const SectionMapping& sm) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    NameList names;
    bool found = false;
    for (const auto& [key, loc] : sm.perKey) {
        // A per-key entry counts only if its value exists; a named key without a value adds
        // nothing and does not make the section found.
        if (auto v = readString(loc, key)) {
            found = true;
            if (names.add(key)) out.emplace_back(key, std::move(*v));
        }
    }
    // An existing key makes the section found even if it holds no strings, which gives an empty
    // list instead of nullopt.
    if (sm.others && keyExists(*sm.others)) {
        found = true;
        for (auto& [key, value] : readStrings(*sm.others)) {
            // Compares addresses: forKey returns a pointer to sm.others only for keys that no
            // per-key entry claims. If perKey sends "Color" elsewhere, a "Color" value stored
            // under others is skipped, just as readValue would not see it there.
            bool namedElsewhere = sm.forKey(key) != &*sm.others;
            if (!namedElsewhere && names.add(key)) out.emplace_back(std::move(key), std::move(value));
        }
    }
    if (!found) return std::nullopt;
    return out;
}

// Removes what the registry holds for a section.
LONG clearRegistrySection(const SectionMapping& sm) {
    // Per-key locations may hold values of other sections, so only the named value is deleted. The
    // first failure ends the clearing.
    for (const auto& [key, loc] : sm.perKey)
        if (LONG rc = deleteString(loc, key); rc != ERROR_SUCCESS) return rc;
    if (!sm.others) return ERROR_SUCCESS;
    // The section's own key goes as a whole, with whatever lies below it. The loop further down is
    // for a location the section does not own, where the key itself has to stay.
    if (sm.ownKey) return deleteSectionKey(*sm.others);
    for (const auto& entry : readStrings(*sm.others)) {
        // Leaves a value under others alone when a per-key entry claims its name, since the
        // section's value for that name lives elsewhere.
        if (sm.forKey(entry.first) != &*sm.others) continue;
        if (LONG rc = deleteString(*sm.others, entry.first); rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

// The file side of each call.
ReadValue fileValue(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    // Searches the raw bytes without building a Document, unlike the list reads. A read error
    // comes back as the error with no value; a missing key gives error 0 and no value.
    FileBytes file = readFile(where.path);
    if (file.error) return {file.error, std::nullopt};
    return {0, Document::lookup(file.bytes, section, key)};
}

bool fileWrite(const IniPath& where, std::u16string_view section, std::u16string_view key,
               std::u16string_view value) {
    return update(where, [&](Document& doc) { return doc.setValue(section, key, value); });
}

bool fileRemoveKey(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    return update(where, [&](Document& doc) { return doc.deleteKey(section, key); });
}

bool fileRemoveSection(const IniPath& where, std::u16string_view section) {
    return update(where, [&](Document& doc) { return doc.deleteSection(section); });
}

bool fileWriteSection(const IniPath& where, std::u16string_view section, const std::vector<std::u16string>& lines) {
    // The lambda returns true itself because replaceSection's outcome is not tested, whereas the
    // other edits pass on their own result.
    return update(where, [&](Document& doc) {
        doc.replaceSection(section, lines);
        return true;
    });
}

// A list line as a key and a value, as the file would read it.
std::pair<std::u16string, std::u16string> splitLine(std::u16string_view line) {
    // Splits at the first '=' only: "a = b = c" gives key "a" and value "b = c". A line without
    // '=' becomes a key with an empty value.
    auto eq = line.find(u'=');
    if (eq == std::u16string_view::npos) return {std::u16string(trim(line)), {}};
    return {std::u16string(trim(line.substr(0, eq))), std::u16string(trim(line.substr(eq + 1)))};
}

}  // namespace

// Null key or value means that part is not being written and is not checked. A ']' would end the
// section header early, so the section would read back under a shorter name.
bool checkFileWrite(std::u16string_view section, const std::u16string_view* key, const std::u16string_view* value) {
    bool ok = !hasLineBreak(section) && section.find(u']') == std::u16string_view::npos;
    if (ok && key) {
        // Checks the trimmed key, so "  ;x" is refused as well: its line would start with ';'.
        // With '=' inside, "a=b" would read back as key "a".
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
        // A line starting with '[' would open another section in the middle of this one, and a
        // line break would turn one entry into two. Blank lines and lines starting with ';' pass.
        if (hasLineBreak(line) || (!t.empty() && t.front() == u'[')) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

ReadValue readValue(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    if (auto sm = mappingOf(where, section)) {
        if (const Location* loc = sm->forKey(key)) {
            if (auto v = readString(*loc, trim(key))) return {0, std::move(v)};
            // A registry-only location ends the search here: no value and no error. Otherwise a
            // missing value falls through to the file.
            if (loc->registryOnly) return {0, std::nullopt};
        }
    }
    return fileValue(where, section, key);
}

namespace {

// Keys or lines of a section: the registry's, then the file's where a read
// would fall back to the file.
ReadList readEntries(const IniPath& where, std::u16string_view section, bool asLines) {
    auto sm = mappingOf(where, section);
    std::optional<std::vector<std::pair<std::u16string, std::u16string>>> reg;
    if (sm) reg = registryEntries(*sm);
    ReadList out;
    std::optional<std::vector<std::u16string>> fromFile;
    // The file is not even loaded when the mapping rules out a fallback, so its error cannot reach
    // the result.
    if (!sm || sm->fileFallback()) {
        Loaded file = load(where.path);
        out.error = file.error;
        if (!file.error) fromFile = asLines ? file.doc->sectionLines(section) : file.doc->keyNames(section);
    }
    // With nothing in the registry the file's answer stands alone, error included. For a
    // registry-only mapping that is nullopt with error 0, meaning no such section.
    if (!reg) {
        out.items = std::move(fromFile);
        return out;
    }
    // The registry has supplied the section, so an unreadable or missing file is no longer a
    // failure.
    out.error = 0;
    NameList names;
    std::vector<std::u16string> items;
    for (auto& [key, value] : *reg)
        if (names.add(key)) items.push_back(asLines ? key + u"=" + value : key);
    if (fromFile)
        for (auto& item : *fromFile) {
            // Lines are compared by key, not by whole text: with "Size=1" from the registry,
            // "size=2" from the file is dropped.
            std::u16string key = asLines ? splitLine(item).first : item;
            if (names.add(key)) items.push_back(std::move(item));
        }
    out.items = std::move(items);
    return out;
}

}  // namespace

ReadList readKeys(const IniPath& where, std::u16string_view section) { return readEntries(where, section, false); }

ReadList readSection(const IniPath& where, std::u16string_view section) {
    return readEntries(where, section, true);
}

ReadList readSectionNames(const IniPath& where) {
    auto mapping = FileMapping::find(where.base);
    Loaded file = load(where.path);
    ReadList out{file.error, std::vector<std::u16string>()};
    if (!mapping) {
        if (!file.error) out.items = file.doc->sectionNames();
        return out;
    }
    // A mapped file need not exist on disk, so the load error is cleared and the registry's names
    // suffice.
    out.error = 0;
    NameList names;
    for (auto& name : mapping->registrySections()) names.add(std::move(name));
    if (!file.error)
        for (auto& name : file.doc->sectionNames()) {
            auto sm = mapping->section(name);
            // A section name in the file is listed only if a read could reach the file for it; one
            // mapped as registry-only is left out. The mapping is asked before the name is moved
            // away.
            if (!sm || sm->fileFallback()) names.add(std::move(name));
        }
    out.items = names.take();
    return out;
}

bool writeValue(const IniPath& where, std::u16string_view section, std::u16string_view key,
                std::u16string_view value) {
    auto sm = mappingOf(where, section);
    const Location* loc = sm ? sm->forKey(key) : nullptr;
    // Only text bound for the file has to obey the ini syntax. The check comes before the registry
    // write, so a refused name or value changes neither place.
    if (!loc || loc->alsoFile) {
        if (!checkFileWrite(section, &key, &value)) return false;
    }
    if (loc) {
        // The registry gets the trimmed key, the same form readValue asks for.
        if (LONG rc = writeString(*loc, trim(key), value); rc != ERROR_SUCCESS) return fail(rc);
        if (!loc->alsoFile) return true;
    }
    return fileWrite(where, section, key, value);
}

bool removeKey(const IniPath& where, std::u16string_view section, std::u16string_view key) {
    auto sm = mappingOf(where, section);
    const Location* loc = sm ? sm->forKey(key) : nullptr;
    if (loc) {
        if (LONG rc = deleteString(*loc, trim(key)); rc != ERROR_SUCCESS) return fail(rc);
        // A registry-only write ends here; with write-through the file is changed too.
        if (!loc->alsoFile) return true;
    }
    return fileRemoveKey(where, section, key);
}

bool removeSection(const IniPath& where, std::u16string_view section) {
    auto sm = mappingOf(where, section);
    if (sm) {
        if (LONG rc = clearRegistrySection(*sm); rc != ERROR_SUCCESS) return fail(rc);
        // The file is touched only when the section is unmapped or its mapping also writes to the
        // file.
        if (!sm->alsoFile()) return true;
    }
    return fileRemoveSection(where, section);
}

bool writeSection(const IniPath& where, std::u16string_view section, const std::vector<std::u16string>& lines) {
    auto sm = mappingOf(where, section);
    // Lines whose keys the mapping does not cover stay in the file.
    std::vector<std::u16string> fileLines;
    bool toFile = !sm || sm->alsoFile();
    for (const auto& line : lines) {
        // An unmapped section has toFile set, so sm is not dereferenced when empty. With toFile
        // false and only "A" mapped, the lines "A=1" and "B=2" leave "B=2" for the file.
        if (toFile || !sm->forKey(splitLine(line).first)) fileLines.push_back(line);
    }
    if (toFile || !fileLines.empty()) {
        // Both checks must precede the clearing below, or a refused line would cost the section
        // its old registry values.
        if (!checkFileWrite(section, nullptr, nullptr) || !checkFileLines(fileLines)) return false;
    }
    if (sm) {
        // Clears first because the new lines replace the whole section: keys absent from them must
        // not survive.
        if (LONG rc = clearRegistrySection(*sm); rc != ERROR_SUCCESS) return fail(rc);
        for (const auto& line : lines) {
            auto [key, value] = splitLine(line);
            if (const Location* loc = sm->forKey(key))
                if (LONG rc = writeString(*loc, key, value); rc != ERROR_SUCCESS) return fail(rc);
        }
        // With each line placed in the registry and no write-through, the file's section stays as
        // it is.
        if (!toFile && fileLines.empty()) return true;
    }
    return fileWriteSection(where, section, fileLines);
}

}  // namespace w32::profile::detail
