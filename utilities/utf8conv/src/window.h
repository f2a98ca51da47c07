// A UTF-8 source decoded through a small window, one well-formed character
// at a time. The window holds up to 31 bytes and is refilled before every
// character, so a sequence never ends at its edge; zero bytes of the source
// never enter it (the codec works on terminated text).
#pragma once

#include <cstdint>

#include "files.h"

namespace bxutf8conv {

class Utf8Window {
public:
    explicit Utf8Window(SourceFile& source) : source_(source) {}

    enum class Step { Character, Invalid, End, ReadError };
    // The next character (Character, *cp set) or one dropped byte (Invalid).
    Step next(std::uint32_t* cp);

private:
    static constexpr int kCapacity = 32;
    SourceFile& source_;
    char window_[kCapacity] = {};
    int count_ = 0;
    bool ended_ = false;
};

}  // namespace bxutf8conv
