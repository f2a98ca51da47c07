// bxprnsetup: runs an entry of libbxprnsetup with the words that follow it
// (what rundll32 did for the library): bxprnsetup <entry> [words]
// Exit code 0, or 1 after a reported error, 2 for an unknown entry, 3 when a
// machine setting it wrote does not reach other users yet.
#include <cstdio>
#include <string>

#include "bxprnsetup/bxprnsetup.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bxprnsetup <entry> [words]\n"
                     "  entries: rundll_install_ex, rundll_install, rundll_install_spbq, rundll_install_spbq_srv2003,\n"
                     "           bxprnsetupInstall, bxprnsetupUninstall, bxprnsetupCopyFileToPrinterDir,\n"
                     "           bxprnsetupCopyFileToSystemDir, bxprnsetupCopyFileToSystemDirNoOverwrite\n");
        return 2;
    }
    std::string words;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) words += ' ';
        words += argv[i];
    }
    const int rc = bxprnsetup::runEntry(argv[1], words.c_str());
    if (rc == 2) std::fprintf(stderr, "bxprnsetup: unknown entry '%s'\n", argv[1]);
    return rc;
}
