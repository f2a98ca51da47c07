// libbxprnsetup: installs and removes the fax printer "Brevonix" on CUPS.
//
// Exports (C names):
//   int bxprnsetupCopyFileToPrinterDir(const char* path)            -> CUPS filter folder, mode 0755
//   int bxprnsetupCopyFileToSystemDir(const char* path)             -> CUPS backend folder, mode 0700
//   int bxprnsetupCopyFileToSystemDirNoOverwrite(const char* path)  (an existing file is left, success)
//   int bxprnsetupInstall(int w2k)     the spool folder and the queue (bxfax:/, the PPD, default)
//   int bxprnsetupUninstall(int w2k)   every queue of model "Brevonix"; with no reference left,
//                                      the files placed in CUPS' folders
//   void rundll_install(HWND, void*, const char* words, int show)   same as rundll_install_ex
//   void rundll_install_ex(HWND, void*, const char* words, int show)
//   void rundll_install_spbq(...), void rundll_install_spbq_srv2003(...): not supported here
// Results: 1 for success, 0 for failure. The copies are root's, written
// beside their target and renamed; the CUPS folders are ServerBin
// ($CUPS_SERVERBIN, else the system's) "/filter" and "/backend".
//
// Option words of the rundll entries, as -name or /name in any case:
// nostdmsg, noerrmsg, w2k (no effect), uninstallonly, refcount.
// Path tokens, lower case only: %local% (this library's folder), %printdir%
// (the filter folder), %system% (the backend folder).
#pragma once

#include "w32/types.h"

#define BXPRNSETUP_API extern "C" __attribute__((visibility("default")))

BXPRNSETUP_API int bxprnsetupCopyFileToPrinterDir(const char* path);
BXPRNSETUP_API int bxprnsetupCopyFileToSystemDir(const char* path);
BXPRNSETUP_API int bxprnsetupCopyFileToSystemDirNoOverwrite(const char* path);
BXPRNSETUP_API int bxprnsetupUninstall(int w2k);
BXPRNSETUP_API int bxprnsetupInstall(int w2k);
BXPRNSETUP_API void rundll_install(w32::HWND window, void* instance, const char* commandLine, int show);
BXPRNSETUP_API void rundll_install_ex(w32::HWND window, void* instance, const char* commandLine, int show);
BXPRNSETUP_API void rundll_install_spbq(w32::HWND window, void* instance, const char* commandLine, int show);
BXPRNSETUP_API void rundll_install_spbq_srv2003(w32::HWND window, void* instance, const char* commandLine, int show);

namespace bxprnsetup {

inline constexpr const char* kPrinterName = "Brevonix";
inline constexpr const char* kModelName = "Brevonix";
inline constexpr const char* kDeviceUri = "bxfax:/";
inline constexpr const char16_t* kRefCountKey = u"SOFTWARE\\ULV FAX & VOICE\\Brevonix Printer Driver";

// Runs one entry by name with the words of its command line (what
// `bxprnsetup <entry> [words]` does): 0, or 1 when the entry reported an
// error or failed; 2 for an unknown entry; 3 when it did its work but a
// machine setting it wrote does not reach other users yet (the copy of the
// machine settings they read could not be written, as on a full disk).
BXPRNSETUP_API int runEntry(const char* entry, const char* words);

}  // namespace bxprnsetup
