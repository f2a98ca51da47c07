/*
 * Reads bytes through one buffer from either a stream or a raw file handle, as blocks or as lines.
 * buffer_ holds count_ bytes of which pos_ are used, and ReadBlock and ReadLine call Refill once
 * the two are equal. inputPos_ is the source position behind the whole buffer, so it runs ahead of
 * what callers have consumed. Attach or AttachFile picks the source and resets this state, and
 * Detach hands a stream back at the position Tell reports.
 */
#include "mime/textreader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mime/exceptions.h"
#include "w32/error.h"
#include "w32/file.h"

namespace mime {

CStreamTextReader::CStreamTextReader(CUtils*) {
    buffer_.reset(new (std::nothrow) char[kReaderBufferSize]);
    // The nothrow new and this check give callers the library's own exception in place of
    // std::bad_alloc.
    if (!buffer_) throw CAllocException(u"Initializing StreamReader's buffer");
    inlineLine_[0] = '\0';
}

CStreamTextReader::~CStreamTextReader() { Detach(); }

void CStreamTextReader::Detach() {
    // A file handle gets no such seek and stays where the last refill left it.
    if (stream_) {
        // Leave the stream right after the last consumed byte.
        stream_->Seek(static_cast<std::int64_t>(Tell()), STREAM_SEEK_SET, nullptr);
        stream_.reset();
    }
}

void CStreamTextReader::Attach(IStream* in) {
    Detach();
    // Without this, a failed Attach, which drops stream_, would leave Refill reading an earlier
    // file handle.
    file_ = w32::INVALID_HANDLE_VALUE;
    stream_ = StreamRef(in);
    end_ = false;
    pos_ = count_ = 0;
    std::uint64_t at = 0;
    // Reading starts at the stream's current position, not at its first byte; a null stream leaves
    // through the same error path.
    HRESULT hr = in ? in->Seek(0, STREAM_SEEK_CUR, &at) : w32::E_POINTER;
    if (FAILED(hr)) {
        stream_.reset();
        throw CIOException(hr);
    }
    inputPos_ = at;
}

void CStreamTextReader::AttachFile(w32::HANDLE file) {
    // Detach also drops the stream, which Refill and Rewind would otherwise prefer to the handle.
    Detach();
    file_ = file;
    end_ = false;
    pos_ = count_ = 0;
    w32::LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!w32::SetFilePointerEx(file, zero, &at, w32::FILE_CURRENT))
        throw CIOException(w32::HRESULT_FROM_WIN32(w32::GetLastError()));
    inputPos_ = static_cast<std::uint64_t>(at.QuadPart);
}

void CStreamTextReader::Rewind(std::uint64_t position) {
    if (stream_) {
        HRESULT hr = stream_->Seek(static_cast<std::int64_t>(position), STREAM_SEEK_SET, nullptr);
        if (FAILED(hr)) throw CIOException(hr);
    } else {
        w32::LARGE_INTEGER to;
        to.QuadPart = static_cast<w32::LONGLONG>(position);
        if (!w32::SetFilePointerEx(file_, to, nullptr, w32::FILE_BEGIN))
            throw CIOException(w32::HRESULT_FROM_WIN32(w32::GetLastError()));
    }
    // The buffer is dropped only after the seek worked, so a failed Rewind leaves the reader's
    // state as it was.
    pos_ = count_ = 0;
    inputPos_ = position;
    end_ = false;
}

bool CStreamTextReader::Refill() {
    // Unread bytes are lost here, so callers refill only when the buffer is used up.
    pos_ = count_ = 0;
    unsigned got = 0;
    if (stream_) {
        ULONG n = 0;
        HRESULT hr = stream_->Read(buffer_.get(), kReaderBufferSize, &n);
        if (FAILED(hr)) throw CIOException(hr);
        got = n;
    } else if (file_ != w32::INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        if (!w32::ReadFile(file_, buffer_.get(), kReaderBufferSize, &n, nullptr))
            throw CIOException(w32::HRESULT_FROM_WIN32(w32::GetLastError()));
        got = n;
    }
    // A reader with neither source also lands here and reports the end, not an error.
    if (got == 0) {
        end_ = true;
        return false;
    }
    count_ = got;
    inputPos_ += got;
    return true;
}

unsigned CStreamTextReader::ReadBlock(char* out, unsigned max) {
    if (pos_ == count_ && !Refill()) return 0;
    unsigned n = count_ - pos_;
    // The result never spans two buffers, so a short count is not the end; with max above 0 only a
    // return of 0 is.
    if (n > max) n = max;
    std::memcpy(out, buffer_.get() + pos_, n);
    pos_ += n;
    return n;
}

// Returns the line without its end. The text belongs to the reader and holds until the next
// ReadLine; a line may contain zero bytes, so length is the reliable size. Short lines are
// gathered in inlineLine_, longer ones in overflow_.
const char* CStreamTextReader::ReadLine(int* length) {
    std::size_t len = 0;
    bool overflow = false;
    lineAtEnd_ = false;
    auto append = [&](const char* p, std::size_t n) {
        // A limit of 0 means none. The check comes before the copy, so the gathered line never
        // passes the limit.
        if (lineLimit_ && len + n > lineLimit_) throw CParseException(u"MimeLib: a line beyond the limit");
        if (!overflow && len + n <= kInlineLine) {
            std::memcpy(inlineLine_ + len, p, n);
            len += n;
            return;
        }
        if (!overflow) {
            overflow_.clear();
            overflow_.reserve(2048);
            overflow_.append(inlineLine_, len);
            overflow = true;
        }
        // Grows by doubling, in whole steps of 4,096 bytes, so that a long
        // line is copied a few times rather than once per step.
        if (overflow_.size() + n > overflow_.capacity()) {
            std::size_t want = std::max(overflow_.size() + n, 2 * overflow_.capacity());
            // With a capacity of 4096 and 10000 bytes needed, want is 10000 and is rounded up to
            // 12288.
            overflow_.reserve((want + 4095) / 4096 * 4096);
        }
        overflow_.append(p, n);
        len += n;
    };
    for (;;) {
        if (pos_ == count_ && !Refill()) {
            // The input ran out before a line end; the line, perhaps empty, is still returned, and
            // lineAtEnd_ marks it.
            lineAtEnd_ = true;
            break;
        }
        // Scan the buffer for the next CR (or LF in line mode).
        const char* start = buffer_.get() + pos_;
        const char* stop = buffer_.get() + count_;
        const char* p = start;
        if (lineMode_) {
            while (p < stop && *p != '\r' && *p != '\n') ++p;
        } else {
            p = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(stop - start)));
            if (!p) p = stop;
        }
        append(start, static_cast<std::size_t>(p - start));
        pos_ += static_cast<unsigned>(p - start);
        // The line goes on beyond this buffer; its part had to be appended first, because the
        // refill overwrites it.
        if (p == stop) continue;
        char c = *p;
        ++pos_;
        if (c == '\n') break;
        // A CR: with the line mode on it ends the line (an LF after it is
        // part of the end); off, only CR LF ends it and a CR followed by
        // anything else is kept with that byte.
        int next = PeekByte();
        if (next == '\n') {
            ++pos_;
            break;
        }
        if (lineMode_) break;
        if (next < 0) {
            append("\r", 1);
            lineAtEnd_ = true;
            break;
        }
        char pair[2] = {'\r', static_cast<char>(next)};
        ++pos_;
        append(pair, 2);
    }
    lineLength_ = static_cast<int>(len);
    if (length) *length = lineLength_;
    if (overflow) return overflow_.c_str();
    // append lets len reach kInlineLine itself, so inlineLine_ needs one byte more for this
    // terminator.
    inlineLine_[len] = '\0';
    return inlineLine_;
}

}  // namespace mime
