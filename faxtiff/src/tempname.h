// Outputs are written under a temporary name beside the target and renamed
// onto it when complete, so a failed run never leaves a half-written file
// where a good one was (nor truncates an input that the target names).
#pragma once

#include <string>

namespace bxpages {

// "<target>.<pid>.<n>.part", unique within the process.
std::u16string temporaryname(const std::u16string& target);

}  // namespace bxpages
