// Reads a directory as the contact source does, started in a folder as a
// user starts a program there (the library takes its defaults at the
// process's first use):
//   mapibook_ldapread FOLDER RESULT URI BASE [BINDDN PASSWORD]
// RESULT receives "read N" (the contacts read) or the reason of the failure.
#include <unistd.h>

#include <fstream>
#include <string>

#include "mapibook/ldapsource.h"

int main(int argc, char** argv) {
    if ((argc != 5 && argc != 7) || ::chdir(argv[1]) != 0) return 2;
    mapibook::SourceSettings s;
    s.ldapUri = argv[3];
    s.ldapBase = argv[4];
    if (argc == 7) {
        s.ldapBindDn = argv[5];
        s.ldapPassword = argv[6];
    }
    mapibook::LdapSource source(s);
    mapibook::ContactBook book;
    std::string error;
    const bool read = source.read("", book, error);
    std::ofstream(argv[2]) << (read ? "read " + std::to_string(book.size()) : error) << "\n";
    return read ? 0 : 1;
}
