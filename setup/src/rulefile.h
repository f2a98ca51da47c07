// Lines of the rule file: "value", "member", ..., "autoprint_printer".
//
// Reading (fields counted from 1): blanks (0x20) before a field are
// skipped; a field that begins with '"' or '\'' runs to the next same quote
// (commas inside belong to it) and the reader then skips to the next comma;
// any other field runs to the next comma or the end of the line. The line
// ends the fields where a field would begin after its end; a quoted field
// without its closing quote runs to the end of the line and is the last.
//
// Writing: each field in double quotes, or in single quotes when it holds a
// double quote; a field holding both kinds cannot be written.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bxsetup {

std::vector<std::u16string> rulefields(const std::u16string& line);
// The field quoted for the file, or nothing when it holds both quote kinds.
std::optional<std::u16string> quotefield(const std::u16string& field);
// value, then ", " + each further field; nothing when a field cannot be written.
std::optional<std::u16string> ruleline(const std::vector<std::u16string>& fields);

}  // namespace bxsetup
