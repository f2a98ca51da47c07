// The parameter list of a log's start: "%source;%csvlogname;..." with one
// value per parameter, read once from the argument list and handed to the
// context and its CSV output.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace ulvlog {

struct Param {
    std::u16string name;        // normalised, e.g. u"%source"
    std::u16string text;        // string values (narrow ones converted from ANSI)
    long long number = 0;       // integer values
    void* pointer = nullptr;    // %userfunctions
};

// The list lower-cased, with every character but a-z, 0-9, '%' and ';'
// removed.
std::u16string normaliselist(bool wide, const void* list);

// Normalises the list, checks it (not empty, has "%source", not both
// "%productdirectory" and "%productregistry") and reads one value per
// parameter up to "%stop" or the end. Empty parameters (";;" or a trailing
// ';') take no value. False when the list is unusable or a string value is
// missing.
bool readparams(bool wide, const void* list, va_list args, std::vector<Param>* out);

// The first parameter of that name, or null.
const Param* findparam(const std::vector<Param>& params, std::u16string_view name);

}  // namespace ulvlog
