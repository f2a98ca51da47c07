/*
 * Collects small writes in a fixed buffer and passes them on in blocks, to a stream or to a file
 * handle. Both writers share writeBlock, which fills the buffer and calls the writer's own Flush
 * when it is full. Failures are thrown from Write and Flush but dropped by the destructors, so a
 * caller that must know whether the last bytes arrived calls Flush before the writer goes.
 */
#include "mime/lazywriter.h"

#include <new>

#include "mime/exceptions.h"
#include "w32/error.h"
#include "w32/file.h"

namespace mime {

namespace {
template <class W>
void writeBlock(W& w, char* buffer, unsigned& count, const void* bytes, unsigned length) {
    const char* p = static_cast<const char*>(bytes);
    if (count == kWriterBufferSize) w.Flush();
    while (length) {
        unsigned room = kWriterBufferSize - count;
        unsigned n = length < room ? length : room;
        std::memcpy(buffer + count, p, n);
        count += n;
        p += n;
        length -= n;
        if (count == kWriterBufferSize) w.Flush();
    }
}
}  // namespace

CLazyStreamWriter::CLazyStreamWriter(IStream* out, CUtils*) : out_(out) {
    buffer_.reset(new (std::nothrow) char[kWriterBufferSize]);
    if (!buffer_) throw CAllocException(u"Initializing StreamWriter's buffer");
}

CLazyStreamWriter::~CLazyStreamWriter() {
    // An exception leaving a destructor would end the program.
    try {
        Flush();
    } catch (const CBaseException&) {
    }
}

void CLazyStreamWriter::Write(const void* bytes, unsigned length) {
    writeBlock(*this, buffer_.get(), count_, bytes, length);
}

void CLazyStreamWriter::Flush() {
    if (count_ == 0) return;
    unsigned n = count_;
    // Reset before the write: if that throws, the destructor's Flush finds nothing and does not
    // send the same bytes again.
    count_ = 0;
    ULONG written = 0;
    HRESULT hr = out_ ? out_->Write(buffer_.get(), n, &written) : w32::E_POINTER;
    if (FAILED(hr)) throw CIOException(hr);
    // A short write without an error code is reported as a full disk.
    if (written != n) throw CIOException(w32::HRESULT_FROM_WIN32(w32::ERROR_HANDLE_DISK_FULL));
}

CLazyFileWriter::CLazyFileWriter(w32::HANDLE file, CUtils*) : file_(file) {
    buffer_.reset(new (std::nothrow) char[kWriterBufferSize]);
    if (!buffer_) throw CAllocException(u"Initializing FileWriter's buffer");
}

CLazyFileWriter::~CLazyFileWriter() {
    try {
        Flush();
    } catch (const CBaseException&) {
    }
}

void CLazyFileWriter::Write(const void* bytes, unsigned length) {
    writeBlock(*this, buffer_.get(), count_, bytes, length);
}

void CLazyFileWriter::Flush() {
    if (count_ == 0) return;
    unsigned n = count_;
    count_ = 0;
    DWORD written = 0;
    if (!w32::WriteFile(file_, buffer_.get(), n, &written, nullptr))
        throw CIOException(w32::HRESULT_FROM_WIN32(w32::GetLastError()));
    if (written != n) throw CIOException(w32::HRESULT_FROM_WIN32(w32::ERROR_HANDLE_DISK_FULL));
}

}  // namespace mime
