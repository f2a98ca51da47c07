// CStreamTextReader: a buffered byte and line reader over a stream or a file
// handle, 65,536 bytes at a time. Lines end at CR, LF or CR LF with the line
// mode on, only at CR LF with it off. When it lets go of a stream, the stream
// stands right after the last byte consumed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mime/stream.h"
#include "w32/types.h"

namespace mime {

class CUtils;

inline constexpr unsigned kReaderBufferSize = 65536;
inline constexpr unsigned kInlineLine = 1024;

class CStreamTextReader {
public:
    // Throws CAllocException when the buffer cannot be had.
    explicit CStreamTextReader(CUtils* context);
    virtual ~CStreamTextReader();
    CStreamTextReader(const CStreamTextReader&) = delete;
    CStreamTextReader& operator=(const CStreamTextReader&) = delete;

    // Reads from the stream's current position (throws CIOException).
    void Attach(IStream* in);
    void AttachFile(w32::HANDLE file);

    // A byte 0..255, or -1 at the end; throws CIOException on a failed read.
    int ReadByte() {
        if (pos_ == count_ && !Refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int PeekByte() {
        if (pos_ == count_ && !Refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    // Up to `max` bytes straight from the buffer (refilled when empty); 0 at
    // the end. For the block encoders.
    unsigned ReadBlock(char* out, unsigned max);

    // The next line without its end, zero-terminated, valid until the next
    // read; *length (when given) gets its length. A line longer than the
    // line limit (when one is set) throws CParseException.
    const char* ReadLine(int* length);
    // The longest line ReadLine returns; 0: no limit.
    void SetLineLimit(std::size_t limit) { lineLimit_ = limit; }
    // True when the last ReadLine met the end of the input before a line end.
    bool AtEnd() const { return lineAtEnd_; }
    // True once a refill returned no bytes.
    bool EndFlag() const { return end_; }
    int GetLineLength() const { return lineLength_; }
    std::uint64_t Tell() const { return inputPos_ - (count_ - pos_); }

    // Reads again from that position of the input (throws CIOException).
    void Rewind(std::uint64_t position);

    void SetLineMode(int on) { lineMode_ = on; }
    int LineMode() const { return lineMode_; }

private:
    bool Refill();
    void Detach();

    StreamRef stream_;
    w32::HANDLE file_ = w32::INVALID_HANDLE_VALUE;
    unsigned pos_ = 0;
    unsigned count_ = 0;
    int lineLength_ = 0;
    std::uint64_t inputPos_ = 0;
    char inlineLine_[kInlineLine + 1];
    std::string overflow_;
    std::unique_ptr<char[]> buffer_;
    bool end_ = false;
    bool lineAtEnd_ = false;
    int lineMode_ = 0;
    std::size_t lineLimit_ = 0;
};

}  // namespace mime
