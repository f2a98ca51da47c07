/*
 * Serves reads at absolute file positions from one buffered window. A request outside it refills
 * the window starting at the position asked for, so reads that move forward profit most. A failed
 * refill leaves the window empty, and the next request tries the file again.
 */
#include "readahead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sysio.h"

namespace bxpages {

void readahead_c::setcapacity(std::uint64_t filesize) {
    // The capacity must keep matching the allocated buffer, since a refill reads that many bytes
    // into it.
    if (buf_) return;
    capacity_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(filesize, 4096, kMaxCapacity));
}

bool readahead_c::fill(w32::HANDLE file, std::uint64_t pos) {
    len_ = 0;
    start_ = pos;
    if (pos > 0xFFFFFFFFu) return false;
    if (!buf_) {
        buf_.reset(new (std::nothrow) std::uint8_t[capacity_]);
        if (!buf_) return false;
    }
    if (!seekto(file, static_cast<std::uint32_t>(pos))) return false;
    const long n = readsome(file, buf_.get(), capacity_);
    if (n <= 0) return false;
    len_ = static_cast<std::uint32_t>(n);
    return true;
}

const std::uint8_t* readahead_c::view(w32::HANDLE file, std::uint64_t pos, std::uint32_t want, std::uint32_t& got) {
    got = 0;
    if (!buf_ || pos < start_ || pos >= start_ + len_) {
        if (!fill(file, pos)) return nullptr;
    }
    const std::uint64_t at = pos - start_;
    // A view stops at the window's end: with 4,096 bytes held from 0, asking for 200 at 4,000
    // gives 96.
    got = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, len_ - at));
    return buf_.get() + at;
}

bool readahead_c::read(w32::HANDLE file, std::uint64_t pos, std::uint32_t n, std::uint8_t* out) {
    if (n == 0) return true;
    const bool inside = buf_ && pos >= start_ && pos - start_ + n <= len_;
    if (!inside) {
        // This path leaves the window as it was.
        if (n > capacity_) {
            // Larger than the window: read directly.
            if (pos > 0xFFFFFFFFu || !seekto(file, static_cast<std::uint32_t>(pos))) return false;
            return readsome(file, out, n) == static_cast<long>(n);
        }
        if (!fill(file, pos) || n > len_) return false;
    }
    std::memcpy(out, buf_.get() + (pos - start_), n);
    return true;
}

}  // namespace bxpages
