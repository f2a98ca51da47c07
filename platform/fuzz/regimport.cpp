// Fuzz target: the .reg text reader (checking only; nothing is applied).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "w32/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    w32::registry::checkText(bytes);
    // Small limits reach the limit checks with small inputs too.
    w32::registry::ImportLimits small;
    small.maxFileSize = 4096;
    small.maxLineLength = 64;
    small.maxValueSize = 16;
    small.maxKeyDepth = 4;
    w32::registry::checkText(bytes, small);
    return 0;
}
