// Fuzz target of the in-memory line decoder, in both bit orders; a decoded
// line codes again and decodes to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "memdecoder.h"
#include "t4encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int lsbfirst = 0; lsbfirst < 2; ++lsbfirst) {
        bxpages::memlinereader_s r(data, size, lsbfirst);
        std::uint8_t line[216];
        for (int i = 0; i < 100000 && r.readline(line, sizeof line) == 216; ++i) {
            std::uint8_t coded[2048];
            int n = bxpages::T4LineEncoder(line, 216, coded, sizeof coded, 0, 1);
            if (n <= 0) std::abort();
            bxpages::memlinereader_s again(coded, static_cast<std::size_t>(n), 1);
            std::uint8_t back[216];
            if (again.readline(back, sizeof back) != 216 || std::memcmp(back, line, 216) != 0) std::abort();
        }
    }
    return 0;
}
