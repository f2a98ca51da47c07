// readahead_c: a window of a file opened for reading, filled by one read.
// Directories and strips of a fax file lie one after the other, so most
// reads of a page are served from the window instead of one seek and read
// each. The buffer, once allocated, stays at one address for the life of
// the window (views into it never point at freed memory).
#pragma once

#include <cstdint>
#include <memory>

#include "w32/types.h"

namespace bxpages {

class readahead_c {
public:
    // At most `capacity` bytes are held (the file's size when smaller).
    void setcapacity(std::uint64_t filesize);

    // Up to `want` bytes of the file from pos: a pointer to them and their
    // count in got (0 at the end of the file or on a read error).
    const std::uint8_t* view(w32::HANDLE file, std::uint64_t pos, std::uint32_t want, std::uint32_t& got);
    // Exactly n bytes at pos into out; false when the file has fewer.
    bool read(w32::HANDLE file, std::uint64_t pos, std::uint32_t n, std::uint8_t* out);

    static constexpr std::uint32_t kMaxCapacity = 256 * 1024;

private:
    bool fill(w32::HANDLE file, std::uint64_t pos);

    std::unique_ptr<std::uint8_t[]> buf_;
    std::uint32_t capacity_ = kMaxCapacity;
    std::uint64_t start_ = 0;
    std::uint32_t len_ = 0;
};

}  // namespace bxpages
