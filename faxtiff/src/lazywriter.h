// CLazyFileWriter: batches the coded lines of a page into 16 KB writes. A
// failed or short write is kept: ok() turns false and stays false, and no
// further bytes are written, so that a page whose data did not reach the
// file is reported by its writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "w32/types.h"

namespace bxpages {

class CLazyFileWriter {
public:
    explicit CLazyFileWriter(w32::HANDLE file) : file_(file) {}
    virtual ~CLazyFileWriter();
    CLazyFileWriter(const CLazyFileWriter&) = delete;
    CLazyFileWriter& operator=(const CLazyFileWriter&) = delete;

    void write(const void* data, std::size_t size);
    // Writes what is buffered; false when any write of this writer failed.
    bool flush();
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kSize = 16384;
    w32::HANDLE file_;
    std::size_t fill_ = 0;
    bool ok_ = true;
    std::uint8_t buf_[kSize];
};

}  // namespace bxpages
