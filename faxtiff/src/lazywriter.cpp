/*
 * Collects bytes in buf_ and passes them to writeall once the buffer is full or flush() is called.
 */
#include "lazywriter.h"

#include <cstring>

#include "sysio.h"

namespace bxpages {

CLazyFileWriter::~CLazyFileWriter() { flush(); }

void CLazyFileWriter::write(const void* data, std::size_t size) {
    auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        std::size_t n = kSize - fill_ < size ? kSize - fill_ : size;
        std::memcpy(buf_ + fill_, p, n);
        fill_ += n;
        p += n;
        size -= n;
        if (fill_ == kSize) flush();
    }
}

bool CLazyFileWriter::flush() {
    if (fill_ > 0) {
        if (ok_ && !writeall(file_, buf_, fill_)) ok_ = false;
        // Emptied after a failure too: were the buffer left full, write() would copy nothing and
        // loop forever.
        fill_ = 0;
    }
    return ok_;
}

}  // namespace bxpages
