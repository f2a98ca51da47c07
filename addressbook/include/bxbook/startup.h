// Start-up decisions of bxbook that need no window: the language check, the
// resource module's path, the parent window of the picker mode.
#pragma once

#include <string>

#include "w32/types.h"

namespace bxbook {

// The option -parenthwnd:<n> (or /parenthwnd:, any case): absent, a window
// id, or refused. Only decimal digits are taken, so "0x1A2B" names no window
// instead of window 12; a value of more than 31 bits is refused as well.
struct ParentOption {
    enum Kind { Absent, Window, Invalid } kind = Absent;
    w32::LONG id = 0;
};
ParentOption parseParentWindow(const std::u16string& commandLine);

// Whether the language value switches the layout to right to left.
bool isRightToLeft(const std::string& language);

// The resource module beside the program: the program's path cut at its
// last dot (within the file name) followed by "res.dll", which the
// resource loader reads as the ".res" file of that name.
std::u16string resourceModulePath(const std::u16string& programPath);

// The help file: the first of vorezazuz.chm, kvnclient.chm, kvxclient.chm
// in the folder that exists; empty when none does.
std::u16string helpFile(const std::u16string& programFolder);

}  // namespace bxbook
