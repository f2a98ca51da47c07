/*
 * Prints one line to stderr, bounded by length because a string_view need not be null-terminated.
 */
#include "debugoutput.h"

#include <cstdio>

namespace ulvhlps::detail {

void debugoutput(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace ulvhlps::detail
