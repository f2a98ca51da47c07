// Where a profile call reads and writes (not exported): the ini file, or the
// registry when the file is mapped. Names arrive as the caller gave them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile_file.h"

namespace w32::profile::detail {

struct ReadValue {
    DWORD error = 0;                      // for the last error
    std::optional<std::u16string> value;  // as GetPrivateProfileString returns it
};
struct ReadList {
    DWORD error = 0;
    std::optional<std::vector<std::u16string>> items;  // nullopt: no such section
};

ReadValue readValue(const IniPath& where, std::u16string_view section, std::u16string_view key);
ReadList readKeys(const IniPath& where, std::u16string_view section);
ReadList readSection(const IniPath& where, std::u16string_view section);
ReadList readSectionNames(const IniPath& where);

// False with the last error set on failure.
bool writeValue(const IniPath& where, std::u16string_view section, std::u16string_view key,
                std::u16string_view value);
bool removeKey(const IniPath& where, std::u16string_view section, std::u16string_view key);
bool removeSection(const IniPath& where, std::u16string_view section);
bool writeSection(const IniPath& where, std::u16string_view section, const std::vector<std::u16string>& lines);

// The checks for names and values written to a file: nothing that would read
// back differently or change other lines. ERROR_INVALID_PARAMETER otherwise.
bool checkFileWrite(std::u16string_view section, const std::u16string_view* key, const std::u16string_view* value);
bool checkFileLines(const std::vector<std::u16string>& lines);

}  // namespace w32::profile::detail
