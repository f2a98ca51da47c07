// Shared helpers of the address book tests.
#pragma once

#include <string>

#include "bxbook/phonebookfile.h"

namespace bxtest {

// Writes a book with tests/make_fpb.py from a JSON description.
bool makeBook(const std::string& path, const std::string& json);
// An entry from UTF-8 texts (8-bit fields taken as ANSI bytes).
bxbook::PhoneBookEntry entry(const std::string& first, const std::string& last, const std::string& fax,
                             const std::string& group = "", const std::string& company = "",
                             const std::string& email = "", const std::string& department = "",
                             const std::string& voice = "");
std::string utf8(const char16_t* wide);
std::u16string u16(const std::string& utf8);

}  // namespace bxtest
