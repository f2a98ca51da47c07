// Driver files: copies into CUPS' folders (root's, mode 0700 in the backend
// folder and 0755 elsewhere, written beside the target and renamed),
// deletions, and comma-separated file lists.
#pragma once

#include <string>
#include <vector>

namespace bxprnsetup {

// Source and destination may hold path tokens; a destination ending with
// '/' (or '\') gets the source's file name. In delete mode the destination
// is removed when it exists.
bool processFile(const std::string& source, const std::string& destination, bool overwrite, bool remove);

// The fields of a list (blanks before a field skipped, quotes keep commas).
std::vector<std::string> listFields(const std::string& list);
// Each missing path adds its file name to missing (", " between); true when none is.
bool filesExist(const std::string& list, std::string& missing);
// (source, destination) pairs; each failed pair, also a source without a
// destination, adds its source to failed. True when none failed.
bool processList(const std::string& list, bool overwrite, bool remove, std::string& failed);

}  // namespace bxprnsetup
