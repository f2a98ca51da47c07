/*
 * Keeps a bit array packed eight to a byte, highest bit first: index 10 is mask 0x20 in byte 1.
 * Indexes out of range read as 0 and are ignored by set.
 */
#include "ulvhlps/bitarray.h"

#include <cstdlib>
#include <cstring>

namespace ulvhlps {

bitarray_c::bitarray_c(int n) {
    if (n < 0) n = 0;
    // A failed allocation leaves a length of 0 and a null pointer, which the other methods check.
    bytes_ = static_cast<w32::BYTE*>(std::calloc(static_cast<std::size_t>(n) / 8 + 1, 1));
    n_ = bytes_ ? n : 0;
}

bitarray_c::~bitarray_c() { free(); }

void bitarray_c::free() {
    std::free(bytes_);
    bytes_ = nullptr;
    n_ = 0;
}

void bitarray_c::clearall() {
    if (bytes_) std::memset(bytes_, 0, static_cast<std::size_t>(n_) / 8 + 1);
}

int bitarray_c::get(int i) const {
    if (!bytes_ || i < 0 || i > n_) return 0;
    return (bytes_[i / 8] & (0x80 >> (i % 8))) ? 1 : 0;
}

void bitarray_c::set(int i, int value) {
    if (!bytes_ || i < 0 || i > n_) return;
    w32::BYTE mask = static_cast<w32::BYTE>(0x80 >> (i % 8));
    if (value)
        bytes_[i / 8] |= mask;
    else
        bytes_[i / 8] &= static_cast<w32::BYTE>(~mask);
}

}  // namespace ulvhlps
