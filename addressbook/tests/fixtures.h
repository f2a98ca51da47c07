// Shared helpers of the address book tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "bxbook/phonebookfile.h"
#include "w32/registry.h"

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

// Writes a string value (creating the key); false on failure.
bool setString(w32::HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value);
// Starts a program (no shell) with the test's environment; -1 on failure.
pid_t spawn(const std::vector<std::string>& args);
// Waits at most ms for the child; its exit code, or -1 (it is then killed).
int waitFor(pid_t pid, int ms);

}  // namespace bxtest
