// Wide text to ANSI cut to a byte limit at a character boundary, right for
// every code page (in multi-byte ones bytes and characters differ).
#pragma once

#include <string>
#include <string_view>

namespace ulvhlps::detail {

std::string ansiprefix(std::u16string_view text, std::size_t maxbytes);

}  // namespace ulvhlps::detail
