// The help command: the first of the viewer's help files (HTML) present in
// the program folder opens with the desktop's opener; with none there
// nothing happens.
#pragma once

#include <functional>
#include <string>

class QUrl;

namespace viewerui {

// What opens a file for the user; QDesktopServices::openUrl by default.
using DesktopOpener = std::function<bool(const QUrl&)>;
// Replaces the opener (tests); an empty one restores the default.
void setDesktopOpener(DesktopOpener opener);

// The help file to open, "" when none is there.
std::string findHelpFile(const std::string& programFolder);
// Opens it; false when there is none or the opener failed.
bool openHelp(const std::string& programFolder);

}  // namespace viewerui
