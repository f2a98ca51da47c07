// A temporary name beside a target path, for outputs that are written whole
// and then renamed over the target.
#pragma once

#include <string>

namespace bxpages {

// target + ".<pid>.<n>.part", unique within the process.
std::u16string temporaryname(const std::u16string& target);

}  // namespace bxpages
