// Clipboard blocks come from other programs: decoding must stay inside the
// bytes and never return anything from a faulty block.
#include <cstddef>
#include <cstdint>

#include "qqlibs/clipblock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qqlibs::clip::Decoded d = qqlibs::clip::decode(data, size);
    if (d.error == qqlibs::clip::DecodeError::None) {
        for (const auto& o : d.block.objects)
            if (o.typeRecord.empty()) __builtin_trap();
    }
    return 0;
}
