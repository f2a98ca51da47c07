// CStreamOnFile: the stream over a platform file handle. The MIME library
// keeps every body in one (a delete-on-close temporary file); the SMTP
// gateway uses it to copy files into bodies and to write the finished mail.
#pragma once

#include <atomic>

#include "mime/stream.h"
#include "w32/types.h"

namespace mime {

class CStreamOnFile : public IStream {
public:
    // Reference count 1, no file. A local object is never released through
    // Release; a heap object (CreateStreamOnFile) goes with its last Release.
    CStreamOnFile() = default;
    ~CStreamOnFile() override;
    CStreamOnFile(const CStreamOnFile&) = delete;
    CStreamOnFile& operator=(const CStreamOnFile&) = delete;

    // CreateFileW with these arguments (no security attributes, no
    // template): S_OK or HRESULT_FROM_WIN32 of the error. Closes a file that
    // is already open first.
    HRESULT Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes);
    void Close();
    w32::HANDLE Handle() const { return file_; }

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override;
    HRESULT SetSize(std::uint64_t size) override;
    // Copies in blocks of 64 KB until `size` bytes were read or the end.
    HRESULT CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(std::uint64_t offset, std::uint64_t size, DWORD type) override;  // E_NOTIMPL
    HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t size, DWORD type) override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;
    HRESULT Clone(IStream** out) override;  // E_NOTIMPL

private:
    w32::HANDLE file_ = w32::INVALID_HANDLE_VALUE;
    std::atomic<ULONG> refs_{1};
};

// A heap stream with count 1 and no file: E_POINTER without out,
// E_OUTOFMEMORY, else S_OK.
HRESULT CreateStreamOnFile(CStreamOnFile** out);

// The whole-file count the gateway asks CopyTo for (all ones in the low 32
// bits), so that a copy ends at the end of its source.
inline constexpr std::uint64_t kCopyWholeFile = 0xFFFFFFFFull;

}  // namespace mime
