// Folders of the set-up and its path tokens.
#pragma once

#include <string>

namespace bxprnsetup {

// The folder of libbxprnsetup itself (no trailing '/').
std::string localFolder();
// CUPS' ServerBin: $CUPS_SERVERBIN, else the system's.
std::string serverBin();
// Trims white space, then replaces the first "%printdir%", "%local%" and
// "%system%" (lower case only). False when a value cannot be had.
bool expandPath(std::string& path);

}  // namespace bxprnsetup
