/*
 * Hands a memory block to t4bits through next(), while readline() has it decode one line per call;
 * the block is not copied, so it must outlive the reader.
 */
#include "memdecoder.h"

#include <cstring>

namespace bxpages {

bool memlinereader_s::next(const std::uint8_t*& p, const std::uint8_t*& end) {
    if (!data_ || index_ >= size_) return false;
    std::size_t n = size_ - index_;
    if (lsbfirst_) {
        p = data_ + index_;
        end = p + n;
        index_ = size_;
        return true;
    }
    if (n > sizeof chunk_) n = sizeof chunk_;
    // Reversed into chunk_, at most 1024 bytes a call, which leaves the caller's data unchanged.
    for (std::size_t i = 0; i < n; ++i) chunk_[i] = kBitReverse[data_[index_ + i]];
    index_ += n;
    p = chunk_;
    end = chunk_ + n;
    return true;
}

int memlinereader_s::readline(std::uint8_t* out, int size) {
    if (!out || size < kFaxLineBytes) return 0;
    int pixels = 0;
    t4step r = bits_.decodeline(out, pixels);
    lastpixels_ = pixels;
    return r == t4step::eol ? kFaxLineBytes : 0;
}

}  // namespace bxpages
