// Small UTF-16 text and path pieces the logging library shares.
#pragma once

#include <string>
#include <string_view>

namespace ulvlog::text16 {

// Without surrounding blanks (space, tab, CR, LF).
std::u16string trimmed(std::u16string_view s);
// ASCII letters lower-cased.
std::u16string lowered(std::u16string_view s);
// The part after the last '/' or '\'.
std::u16string_view filenamepart(std::u16string_view path);
// The folder of a path, without its trailing separator ("/" stays "/").
std::u16string folderof(std::u16string_view path);
// folder + '/' + name (no doubled separator).
std::u16string joinpath(std::u16string_view folder, std::u16string_view name);
// Cut to at most n units, never inside a surrogate pair.
std::u16string cut(std::u16string_view s, std::size_t n);

}  // namespace ulvlog::text16
