/*
 * Builds a temporary name from the target, the process id and a counter, whose atomic increment
 * gives concurrent calls different numbers.
 */
#include "tempname.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "w32/text.h"

namespace bxpages {

std::u16string temporaryname(const std::u16string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.part", static_cast<long>(getpid()), counter.fetch_add(1));
    return target + w32::text::utf8ToUtf16(suffix);
}

}  // namespace bxpages
