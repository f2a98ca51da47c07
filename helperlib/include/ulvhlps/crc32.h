// Table-driven 32-bit cyclic redundancy check over byte blocks. With the
// default polynomial 0x04C11DB7, reset + update + final give the CRC-32 of
// IEEE 802.3 (ZIP, PNG): "123456789" gives 0xCBF43926.
#pragma once

#include <cstddef>

#include "w32/types.h"

namespace ulvhlps {

class crc32_c {
public:
    // Both build the reflected table of the polynomial (normal, most
    // significant bit first form). The running value is defined only after
    // reset.
    crc32_c();
    explicit crc32_c(w32::DWORD polynomial);

    void reset() { value_ = 0xFFFFFFFFu; }
    // Feeds the bytes in order; null data or a count of 0 feeds nothing.
    void update(const void* data, std::size_t count);
    // Inverts the running value, keeps and returns it (a second call gives
    // the un-inverted value back).
    w32::DWORD final();
    w32::DWORD getvalue() const { return value_; }
    w32::DWORD getpolynomial() const { return polynomial_; }
    // The lowest n bits of value in reverse order (bit 0 becomes bit n - 1);
    // higher bits are dropped.
    static w32::DWORD reflect(w32::DWORD value, int n);

private:
    w32::DWORD table_[256];
    w32::DWORD value_ = 0;
    w32::DWORD polynomial_;
};

}  // namespace ulvhlps
