/*
 * Wraps a file handle in a reference-counted IStream. Open stores the handle in file_, the calls
 * that move data or the position hand it straight to the system, and Close or the last Release
 * gives it up. The handle's own file pointer is the stream position, so Read, Write, Seek, SetSize
 * and CopyTo share it with no buffer in between. System failures come back as HRESULTs made from
 * the last error.
 */
#include "mime/streamonfile.h"

#include <new>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"

namespace mime {

namespace {
// Call it straight after the failed call, since a further system call may replace the thread's
// error code.
HRESULT lastError() { return w32::HRESULT_FROM_WIN32(w32::GetLastError()); }
constexpr ULONG kCopyBlock = 65536;
}  // namespace

CStreamOnFile::~CStreamOnFile() { Close(); }

HRESULT CStreamOnFile::Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition,
                            DWORD flagsAndAttributes) {
    // Closing first lets one object be opened again; if the new open fails, the object stays
    // closed.
    Close();
    w32::HANDLE h = w32::CreateFileW(path, access, share, nullptr, disposition, flagsAndAttributes, nullptr);
    if (h == w32::INVALID_HANDLE_VALUE) {
        HRESULT hr = lastError();
        // A last error of 0 would turn into S_OK, so a failed open is then reported as E_FAIL.
        return hr == w32::S_OK ? w32::E_FAIL : hr;
    }
    file_ = h;
    return w32::S_OK;
}

void CStreamOnFile::Close() {
    if (file_ != w32::INVALID_HANDLE_VALUE) {
        w32::CloseHandle(file_);
        // With the handle reset a second call does nothing, so the destructor may follow an
        // explicit Close.
        file_ = w32::INVALID_HANDLE_VALUE;
    }
}

HRESULT CStreamOnFile::QueryInterface(const IID& iid, void** out) {
    if (!out) return w32::E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
        AddRef();
        *out = static_cast<IStream*>(this);
        return w32::S_OK;
    }
    *out = nullptr;
    return w32::E_NOINTERFACE;
}

ULONG CStreamOnFile::AddRef() { return ++refs_; }

ULONG CStreamOnFile::Release() {
    // The count is copied to a local because refs_ is gone once the object is deleted.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT CStreamOnFile::Read(void* buffer, ULONG size, ULONG* read) {
    DWORD got = 0;
    if (!w32::ReadFile(file_, buffer, size, &got, nullptr)) {
        if (read) *read = 0;
        return lastError();
    }
    // At the end of the file ReadFile succeeds with 0 bytes, so the end shows as S_OK with a count
    // of 0; CopyTo relies on that.
    if (read) *read = got;
    return w32::S_OK;
}

HRESULT CStreamOnFile::Write(const void* buffer, ULONG size, ULONG* written) {
    DWORD put = 0;
    if (!w32::WriteFile(file_, buffer, size, &put, nullptr)) {
        if (written) *written = put;
        return lastError();
    }
    if (written) *written = put;
    return w32::S_OK;
}

HRESULT CStreamOnFile::Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) {
    if (origin > STREAM_SEEK_END) return w32::E_INVALIDARG;
    w32::LARGE_INTEGER d, pos;
    d.QuadPart = move;
    pos.QuadPart = 0;
    if (!w32::SetFilePointerEx(file_, d, &pos, origin)) return lastError();
    if (newPosition) *newPosition = static_cast<std::uint64_t>(pos.QuadPart);
    return w32::S_OK;
}

HRESULT CStreamOnFile::SetSize(std::uint64_t size) {
    std::uint64_t old = 0;
    HRESULT hr = Seek(0, STREAM_SEEK_CUR, &old);
    if (FAILED(hr)) return hr;
    hr = Seek(static_cast<std::int64_t>(size), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to stand at the new
    // size here and be put back afterwards.
    if (!w32::SetEndOfFile(file_)) {
        // Taken before the Seek that restores the position, which could overwrite the last error.
        hr = lastError();
        Seek(static_cast<std::int64_t>(old), STREAM_SEEK_SET, nullptr);
        return hr;
    }
    // A position beyond the new end is pulled back to it: from 100 with a size of 40 the stream
    // goes to 40, from 10 it returns to 10.
    return Seek(static_cast<std::int64_t>(old > size ? size : old), STREAM_SEEK_SET, nullptr);
}

HRESULT CStreamOnFile::CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) {
    if (!target) return w32::E_POINTER;
    std::uint64_t totalRead = 0, totalWritten = 0;
    HRESULT hr = w32::S_OK;
    if (size != 0) {
        char block[kCopyBlock];
        while (totalRead < size) {
            std::uint64_t rest = size - totalRead;
            // The last round asks only for the rest: a size of 70000 gives rounds of 65536 and
            // 4464 bytes.
            ULONG want = rest < kCopyBlock ? static_cast<ULONG>(rest) : kCopyBlock;
            ULONG got = 0;
            hr = Read(block, want, &got);
            // A file that ends before size bytes is no error: the result is S_OK with the smaller
            // total.
            if (FAILED(hr) || got == 0) break;
            totalRead += got;
            ULONG put = 0;
            hr = target->Write(block, got, &put);
            // put starts at 0, so a target that fails without setting it adds nothing, while
            // totalRead already counts the block.
            totalWritten += put;
            if (FAILED(hr)) break;
        }
    }
    if (read) *read = totalRead;
    if (written) *written = totalWritten;
    return FAILED(hr) ? hr : w32::S_OK;
}

HRESULT CStreamOnFile::Commit(DWORD) { return w32::S_OK; }
HRESULT CStreamOnFile::Revert() { return w32::S_OK; }
HRESULT CStreamOnFile::LockRegion(std::uint64_t, std::uint64_t, DWORD) { return w32::E_NOTIMPL; }
HRESULT CStreamOnFile::UnlockRegion(std::uint64_t, std::uint64_t, DWORD) { return w32::S_OK; }

HRESULT CStreamOnFile::Stat(STATSTG* stat, DWORD flags) {
    if (!stat) return w32::E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    w32::LARGE_INTEGER size;
    if (!w32::GetFileSizeEx(file_, &size)) return lastError();
    stat->size = static_cast<std::uint64_t>(size.QuadPart);
    // name points at a static literal, so it is not for the caller to free.
    if (!(flags & STATFLAG_NONAME)) stat->name = u"CStreamOnFile";
    return w32::S_OK;
}

HRESULT CStreamOnFile::Clone(IStream** out) {
    if (out) *out = nullptr;
    return w32::E_NOTIMPL;
}

HRESULT CreateStreamOnFile(CStreamOnFile** out) {
    if (!out) return w32::E_POINTER;
    *out = new (std::nothrow) CStreamOnFile();
    // The stream comes back without a file; Open has to follow before it can read or write.
    return *out ? w32::S_OK : w32::E_OUTOFMEMORY;
}

}  // namespace mime
