// Buffered writers: bytes collect in a 131,072-byte buffer and reach the
// stream (or file) only when the buffer is full and at Flush. A failed write
// throws CIOException; the owner ends with an explicit Flush so that the
// last write's failure still reaches it.
#pragma once

#include <cstring>
#include <memory>

#include "mime/stream.h"
#include "w32/types.h"

namespace mime {

class CUtils;

inline constexpr unsigned kWriterBufferSize = 131072;

class CLazyStreamWriter {
public:
    // Takes a reference on out. Throws CAllocException when the buffer
    // cannot be had.
    CLazyStreamWriter(IStream* out, CUtils* context);
    // Flushes (a failure is swallowed here: call Flush first) and releases.
    virtual ~CLazyStreamWriter();
    CLazyStreamWriter(const CLazyStreamWriter&) = delete;
    CLazyStreamWriter& operator=(const CLazyStreamWriter&) = delete;

    void Put(char byte) {
        if (count_ == kWriterBufferSize) Flush();
        buffer_[count_++] = byte;
    }
    void Write(const void* bytes, unsigned length);
    void Flush();
    IStream* Stream() const { return out_.get(); }

private:
    StreamRef out_;
    std::unique_ptr<char[]> buffer_;
    unsigned count_ = 0;
};

// The same on a file handle, which it does not close.
class CLazyFileWriter {
public:
    CLazyFileWriter(w32::HANDLE file, CUtils* context);
    virtual ~CLazyFileWriter();
    CLazyFileWriter(const CLazyFileWriter&) = delete;
    CLazyFileWriter& operator=(const CLazyFileWriter&) = delete;

    void Put(char byte) {
        if (count_ == kWriterBufferSize) Flush();
        buffer_[count_++] = byte;
    }
    void Write(const void* bytes, unsigned length);
    void Flush();

private:
    w32::HANDLE file_;
    std::unique_ptr<char[]> buffer_;
    unsigned count_ = 0;
};

}  // namespace mime
