// The library's debug output: texts that the system sends to an attached
// debugger go to standard error here, one line each.
#pragma once

#include <string_view>

namespace ulvhlps::detail {

void debugoutput(std::string_view text);

}  // namespace ulvhlps::detail
