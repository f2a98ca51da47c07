// The contact list: a phone book's contacts as a text file, one line per
// contact, seven comma-separated fields (first name, last name, company,
// department, e-mail, fax number, voice number), the group not written.
// Written files are UTF-8 with a byte-order mark and CR LF line ends and
// begin with the comment line kContactListComment; read files may be UTF-16
// LE (mark FF FE) or BE (mark FE FF), UTF-8 (mark EF BB BF) or ANSI without
// a mark.
//
// Quoting: a field that holds a comma or a double quote, begins with a
// double quote, an apostrophe, a ';' or a blank, or ends with a blank, is
// written between double quotes with every inner double quote doubled. One
// line is one contact for every reader of these files, so a line break
// inside a field is written as one blank. Reading takes a field unquoted (to the
// next comma), or quoted by a double quote or an apostrophe, the opening
// character closing it and a doubled closing character standing for one;
// what follows a closing quote up to the comma is ignored. Leading blanks
// of a field are skipped; a field missing from the line is empty.
//
// Export replaces the target through a temporary file beside it, so a
// failed export never leaves a half-written file where the old one was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "bxbook/phonebookfile.h"
#include "w32/types.h"

namespace bxbook {

inline constexpr char16_t kContactListComment[] =
    u"; First Name, Last Name, Company, Department, EMail, Fax Number, Voice Number";

// Field k (from 1) of a line into target (at most limit units, cut on a
// character boundary, terminated; target holds limit + 1 units): 1, or 0
// when the line has no such field (target untouched).
int SplitField(std::u16string_view line, int k, char16_t* target, std::size_t limit);
// The same, converted to the ANSI code page and limited in bytes; an empty
// target when the conversion fails.
int SplitFieldAnsi(std::u16string_view line, int k, char* target, std::size_t limit);

// One field as written, quoted where needed.
std::u16string quoteField(std::u16string_view field);
// One contact's line (without the line break).
std::u16string contactLine(const PhoneBookEntry& entry);
// A line read from a file to a contact (first to seventh field; group
// empty). False for a line that is empty or a comment after trimming.
bool parseContactLine(std::u16string_view line, PhoneBookEntry& entry);

struct ContactListResult {
    std::size_t contacts = 0;  // written, or added to the book
    std::size_t skipped = 0;   // import: lines the book refused or that could not be read
    w32::DWORD error = 0;      // the Windows error of a failure
};

// Writes every contact of the book's current file (all groups, slot order).
// False when the book cannot be read or the file cannot be written.
bool ExportContactList(PhoneBookFile& book, const std::u16string& path, ContactListResult& result);
// How many contacts an import or a take from the gateway's address book
// hands the book in one batch (PhoneBookFile::AddBatch).
inline constexpr std::size_t kContactBatch = 4096;

// Adds every contact line of the file to the book's current file, in
// batches; added is called for each contact the book took. False when the
// file cannot be opened or read; contacts the book refuses are counted as
// skipped.
bool ImportContactList(PhoneBookFile& book, const std::u16string& path,
                       const std::function<void(std::uint32_t index, const PhoneBookEntry& entry)>& added,
                       ContactListResult& result);

}  // namespace bxbook
