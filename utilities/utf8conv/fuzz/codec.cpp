// Fuzz target: arbitrary bytes through the codec family and the converter's
// strict decoder. Checks what must hold for any input: every decoded length
// stays within the text, a cleaned text is well-formed enough to survive a
// second cleaning unchanged, and conversions stay within their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../src/scalar.h"
#include "ulvutf8/codec.h"

using namespace ulvutf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < text.size(); ++i) {
        int length = 0;
        if (utf8_decodechar(text.c_str() + i, &length) != kInvalid && (length < 1 || i + length > text.size()))
            std::abort();
        length = 0;
        if (bxutf8conv::decodeScalar(text.c_str() + i, &length) != kInvalid && (length < 1 || length > 4)) std::abort();
    }
    std::string cleaned = text;
    utf8_clean(cleaned.data());
    cleaned.resize(std::strlen(cleaned.c_str()));
    std::string again = cleaned;
    utf8_clean(again.data());
    if (std::strcmp(again.c_str(), cleaned.c_str()) != 0) std::abort();

    std::uint32_t u32[64];
    char16_t u16[64];
    char u8[64];
    utf8_to32(u32, 64, text.c_str());
    utf8_to16(u16, 64, text.c_str());
    utf8_to8(u8, 64, text.c_str());
    char out[16] = "";
    utf8_from32(out, sizeof out, u32);
    utf8_appendfrom16(out, sizeof out, u16);
    utf8_appendfrom8(out, sizeof out, u8);
    utf8_append(out, sizeof out, text.c_str());
    utf8_appendbounded(out, sizeof out, text.c_str());
    if (std::strlen(out) > sizeof out - 1) std::abort();
    return 0;
}
