// A fixed number of bits n in (n + 8) / 8 bytes, all clear at the start.
// Bit i lives in byte i / 8 at the place of value 128 >> (i % 8), so the
// first bit of each byte is its most significant one. Indexes 0 to n
// inclusive are accepted (the buffer has room for bit n); others read as 0
// and change nothing.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

class bitarray_c {
public:
    // When the buffer cannot be allocated it stays null and n becomes 0
    // (a negative n counts as 0).
    explicit bitarray_c(int n);
    ~bitarray_c();
    bitarray_c(const bitarray_c&) = delete;
    bitarray_c& operator=(const bitarray_c&) = delete;

    void free();      // releases the buffer; n becomes 0
    void clearall();  // clears every bit
    int get(int i) const;
    void set(int i, int value);

    const w32::BYTE* data() const { return bytes_; }

private:
    w32::BYTE* bytes_ = nullptr;
    w32::LONG n_ = 0;
};

}  // namespace ulvhlps
