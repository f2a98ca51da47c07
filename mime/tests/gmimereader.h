// A small GMime 3 reader for the oracle tests, apart from the platform
// headers (glib's TRUE and FALSE macros clash with them).
#pragma once

#include <string>
#include <vector>

// The subject GMime reads from the mail file, then the file name of every
// part that has one, in order; empty when GMime cannot read the file.
std::vector<std::string> gmimeRead(const std::string& file);
