// Files the exports write where the caller names them: never over one of
// their inputs, and built under a temporary name beside the target that is
// renamed once the file is whole, so a failure leaves an earlier file at
// the target as it was.
#pragma once

#include <string>

namespace bxpages {

// True when both paths (UTF-16) name one existing file, also through links,
// hard links or different spellings of the path.
bool samefile(const std::u16string& a, const std::u16string& b);
// The same for ANSI paths; false when either is null.
bool samefile(const char* a, const char* b);

// "<target>.<pid>.<n>.part": a name beside the target for the file being
// built, unique within the process.
std::u16string temporaryname(const std::u16string& target);

// A name that does not exist yet in the folder of path: at most three
// characters of prefix, eight hexadecimal digits, '.', ext. False when none
// could be formed.
bool siblingname(const char* path, const char* prefix, const char* ext, std::string& out);

// Puts the complete file at replacement in the place of path with one
// rename (path keeps its mode); false when that failed, and both files are
// then as they were.
bool replacefile(const char* path, const std::string& replacement);

}  // namespace bxpages
