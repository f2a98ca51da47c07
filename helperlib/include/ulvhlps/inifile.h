// Ini files: ulvhlps::inifile_c reads and writes one private profile file
// through the system's profile functions (w32/profile.h), with a current
// section that most operations work in. Files that the system maps into the
// registry (ini-file mapping) are read and written there the same way.
//
// Contract:
// - Three states: no file; a file; a file and a section. setfile works only
//   without a file (close first), setsection needs a file, clearsection
//   goes back to the file alone, close to no file. The destructor closes.
// - Names and texts are ANSI; they go to the system as UTF-16 and results
//   come back in ANSI, cut to the caller's size in bytes.
// - Results 1 or 0. Null texts, or a missing file or section where one is
//   needed, give 0 without calling the system. Nothing is cached: each
//   operation is one profile call. getstring and getnumber give 1 whether
//   the key was found or not (they cannot tell a missing key from one that
//   holds the default).
// - One object is used by one thread at a time.
#pragma once

#include "ulvhlps/string.h"
#include "w32/types.h"

namespace ulvhlps {

class inifile_c {
public:
    inifile_c();
    virtual ~inifile_c();
    inifile_c(const inifile_c&) = delete;
    inifile_c& operator=(const inifile_c&) = delete;

    // Binds the file: name as given (a bare name lives in the Windows
    // folder), or with besidemodule set the named file in the folder of
    // module (null: the program). 0 while a file is bound, or when the path
    // beside the module cannot be built (no file is bound then).
    virtual int setfile(const char* name, int besidemodule, w32::HMODULE module);
    // Forgets the section and the file; 1.
    virtual int close();
    virtual int setsection(const char* section);
    // Forgets the section; 1.
    virtual int clearsection();
    // Removes the named section (not necessarily the current one) with its keys.
    virtual int deletesection(const char* section);
    // Removes the key from the current section.
    virtual int deletekey(const char* key);
    // The key's text, or the default (not null) when the key or the section
    // is missing; size > 0.
    virtual int getstring(const char* key, const char* defaultvalue, char* buffer, int size);
    // The number the key's decimal digits make together ("12ab3" is 123,
    // "-5" is 5, beyond 2,147,483,647 that number); a missing key reads as
    // the default written in decimal.
    virtual int getnumber(const char* key, w32::DWORD defaultnumber, w32::DWORD* number);
    // Writes the key in the current section (value not null).
    virtual int setstring(const char* key, const char* value);
    // Writes the number in unsigned decimal.
    virtual int setnumber(const char* key, w32::DWORD number);

private:
    string_c file_;
    string_c section_;
};

}  // namespace ulvhlps
