#include "cutplan.h"

#include <cstring>

#include "t4decoder.h"

namespace bxpages {

bool darkline(const std::uint8_t* line) {
    int black = 0;
    for (int k = 0; k < kFaxLineBytes; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, line + k, 8);
        black += __builtin_popcountll(~w);
        if (black > 5) return true;
    }
    return false;
}

bool whiteline(const std::uint8_t* line) {
    for (int k = 0; k < kFaxLineBytes; ++k)
        if (line[k] != 0xFF) return false;
    return true;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> cutpieces(const std::vector<bool>& dark, std::uint32_t length) {
    const auto lines = static_cast<std::uint32_t>(dark.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
    // i: start of the piece, c: where it would end, n: the scan line.
    std::uint32_t i = 0, c = 0, n = 0;
    bool prevwhite = true, cut = false;
    for (;;) {
        if (n >= lines) {
            c = lines;
            if (i >= lines) break;
            cut = true;
        } else {
            const bool d = dark[n];
            if (d && prevwhite) {  // white to dark at n
                if (n - i < length) {
                    c = n;
                } else {
                    c = i + length;
                    cut = true;
                }
                prevwhite = false;
            } else if (!d && !prevwhite) {  // dark to white at n
                if (n - i < length) c = n;
                else cut = true;  // c stays at the start of the dark run
                prevwhite = true;
            }
            ++n;
        }
        if (c - i > length) c = i + length;
        if (!cut) continue;
        pieces.emplace_back(i, c);
        i = c;
        c = n;
        cut = false;
    }
    return pieces;
}

}  // namespace bxpages
