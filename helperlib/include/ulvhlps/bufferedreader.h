// Reads a binary file byte by byte through a 4,096-byte buffer. The file
// object is bound, not owned; reading is meant to start at offset 0.
#pragma once

#include "ulvhlps/binaryfile.h"
#include "w32/types.h"

namespace ulvhlps {

class bufferedreader_c {
public:
    static constexpr int kSize = 4096;

    explicit bufferedreader_c(binaryfile_c* file);
    explicit bufferedreader_c(binaryfile_c& file) : bufferedreader_c(&file) {}

    // Unbinds the file and empties the buffer.
    void detach();
    // Empties the buffer (after the file was moved).
    void reset();
    // The next byte without consuming it; refills the used-up buffer with one
    // read of 4,096 bytes. 0 when that read fails or gives no byte, no file is
    // bound or out is null.
    int peek(w32::BYTE* out);
    // peek, then consume the byte.
    int readbyte(w32::BYTE* out);
    // The file offset of the next byte: the file's position less what the
    // buffer still holds (0xFFFFFFFF when the position cannot be read).
    w32::DWORD tell();

private:
    w32::BYTE buffer_[kSize];
    int count_ = 0;
    int index_ = 0;
    binaryfile_c* file_;
};

}  // namespace ulvhlps
