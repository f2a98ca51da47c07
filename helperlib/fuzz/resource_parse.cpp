// Resource-module text as outside input: any bytes must give a module or a
// clean error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ulvhlps/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ulvhlps::res::resourcemodule module;
    ulvhlps::res::parseerror err;
    bool ok = ulvhlps::res::parse(std::string_view(reinterpret_cast<const char*>(data), size), "", module, err);
    if (!ok && err.message.empty()) __builtin_trap();
    return 0;
}
