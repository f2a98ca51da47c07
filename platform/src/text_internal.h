// The codec's conversion core, shared by the text functions and the Win32
// conversion calls: results carry what the Windows flags need to know.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "w32/types.h"

namespace w32::text::internal {

struct Decoded {
    std::u16string text;
    bool invalid = false;  // some input was not valid in the code page
};

struct Encoded {
    std::string bytes;
    bool usedDefault = false;  // some character had no mapping
    bool invalid = false;      // the input held a lone surrogate
    bool complete = true;      // false when stopped at the byte limit
};

// The code page number is resolved (no CP_ACP) and supported.
Decoded decode(std::string_view bytes, UINT codePage);
// Stops before the first character whose bytes would pass `limit` (so the
// output never ends inside a character). `defaultChar` replaces each
// unmappable character (not used for UTF-8, where lone surrogates become
// U+FFFD).
Encoded encode(std::u16string_view wide, UINT codePage, std::string_view defaultChar,
               std::size_t limit = std::string::npos);

}  // namespace w32::text::internal
