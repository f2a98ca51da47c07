// memlinereader_s: the in-memory line decoder. It starts at the first bit
// (no search for a first EOL) and refuses a line with an invalid code or
// one that the data ends inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "t4decoder.h"

namespace bxpages {

struct memlinereader_s {
    memlinereader_s(const std::uint8_t* data, std::size_t size, int lsbfirst)
        : data_(data), size_(size), lsbfirst_(lsbfirst), bits_(*this) {}
    memlinereader_s(const memlinereader_s&) = delete;
    memlinereader_s& operator=(const memlinereader_s&) = delete;

    // Decodes the next line into out (at least 216 bytes): 216, or 0 when
    // the line is refused.
    int readline(std::uint8_t* out, int size);
    int lastpixels() const { return lastpixels_; }

    bool next(const std::uint8_t*& p, const std::uint8_t*& end);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t index_ = 0;
    int lsbfirst_;
    int lastpixels_ = 0;
    std::uint8_t chunk_[1024];
    t4bits<memlinereader_s> bits_;
};

}  // namespace bxpages
