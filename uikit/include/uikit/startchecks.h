// A program's first start-up checks (its machine settings) need no window
// system, but Qt ends the process (an abort) when it can open none, say
// without a display, before the start-up could tell what is missing. Reading
// the settings before Qt starts would put their first read (some ms) on
// every start's way to the first paint, so a program names its checks here
// before it makes its QApplication instead: should Qt end the process while
// it opens the window system, the checks run first, and one that fails ends
// the process with 1 and its line on stderr alone, as the start-up would.
// Otherwise Qt's messages and its end are what they were. Qt's messages of
// that moment are held back until it has its window system (or ends).
#pragma once

#include <string>

namespace uikit {

// program: the line's prefix ("bxform"); check: "" when all is there, else
// the line that names what is missing. Once per process, before the
// QApplication exists.
void checkBeforeQtEnds(const char* program, std::string (*check)());

}  // namespace uikit
