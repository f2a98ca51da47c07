// Library files may be damaged: decoding must stay inside the bytes and
// accept only images that encode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qqlibs/libraryfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& format : {qqlibs::kTemplateFieldLibrary, qqlibs::kStampLibrary}) {
        std::vector<qqlibs::RecordImage> records;
        if (!qqlibs::decodeLibrary(data, size, format, records) || size == 0) continue;
        const std::vector<uint8_t> again = qqlibs::encodeLibrary(format, records);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
    }
    return 0;
}
