// Ini-file mapping (not exported): which registry key holds a section's keys
// when HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\<file>"
// exists. The rules are those of profile.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "w32/types.h"

namespace w32::profile::detail {

// A registry location from a mapping text such as "!USR:Software\X".
struct Location {
    HKEY root = nullptr;
    std::u16string path;      // below root
    bool alsoFile = false;    // '!': writes go to the ini file too
    bool registryOnly = false;  // '@': no fallback to the ini file on reads
};
// nullopt for a text without "USR:" or "SYS:".
std::optional<Location> parseLocation(std::u16string_view text);

// Where one section's keys live.
struct SectionMapping {
    std::optional<Location> others;  // every key not named in perKey
    std::vector<std::pair<std::u16string, Location>> perKey;
    bool ownKey = false;  // others is the section's own key (mapped through the default value)
    // The location of a key, null when the key is not mapped (it is in the file).
    const Location* forKey(std::u16string_view key) const;
    // Every location the section uses.
    std::vector<const Location*> all() const;
    // True when a read that finds nothing in the registry may look in the file.
    bool fileFallback() const;
    // True when writes also go to the file.
    bool alsoFile() const;
};

// The mapping of one ini file, read from the registry.
class FileMapping {
public:
    // The mapping for a file's base name; nullopt when the file is not mapped.
    static std::optional<FileMapping> find(std::u16string_view baseName);

    // nullopt when the section is not mapped (it is in the file).
    std::optional<SectionMapping> section(std::u16string_view section) const;
    // The sections the registry holds for this file, in registry order.
    std::vector<std::u16string> registrySections() const;

private:
    std::vector<std::pair<std::u16string, std::u16string>> values_;  // named values: section -> text
    std::optional<std::u16string> default_;                           // the unnamed value
    std::vector<std::u16string> subkeys_;                             // sections with per-key mappings
    std::u16string keyPath_;                                          // the mapping key below HKLM
};

// Registry access for the mapped calls: string values of one key.
// Names and values as stored; REG_SZ and REG_EXPAND_SZ only.
std::optional<std::u16string> readString(const Location& at, std::u16string_view name);
std::vector<std::pair<std::u16string, std::u16string>> readStrings(const Location& at);
bool keyExists(const Location& at);
// Results are Windows error numbers.
LONG writeString(const Location& at, std::u16string_view name, std::u16string_view value);
LONG deleteString(const Location& at, std::u16string_view name);  // a missing one is no error
LONG deleteSectionKey(const Location& at);                        // the key and all below it

}  // namespace w32::profile::detail
