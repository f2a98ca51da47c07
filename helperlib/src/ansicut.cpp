/*
 * Cuts wide text so that its ANSI form fits a byte limit, by a binary search over UTF-16 lengths.
 */
#include "ansicut.h"

#include "w32/text.h"

namespace ulvhlps::detail {

std::string ansiprefix(std::u16string_view text, std::size_t maxbytes) {
    std::string whole = w32::text::fromWide(text, w32::CP_ACP);
    if (whole.size() <= maxbytes) return whole;
    // The longest whole-character prefix whose ANSI form fits.
    std::size_t lo = 0, hi = text.size();
    std::string best;
    while (lo < hi) {
        // Rounded up so the range always shrinks: with lo 3 and hi 4, rounding down would try 3
        // forever.
        std::size_t mid = (lo + hi + 1) / 2;
        std::string candidate = w32::text::fromWide(text.substr(0, w32::text::utf16CutLength(text, mid)), w32::CP_ACP);
        if (candidate.size() <= maxbytes) {
            best = std::move(candidate);
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

}  // namespace ulvhlps::detail
