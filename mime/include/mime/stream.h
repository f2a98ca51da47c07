// The byte-stream interface of the MIME library and of the SMTP gateway: the
// operations of the platform stream object the system was written against
// (reference counting, read, write, seek, set size, copy, stat), with the
// same results, so that bodies, body files and the saved mail all go through
// one interface.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "w32/error.h"
#include "w32/types.h"

namespace mime {

using w32::DWORD;
using w32::HRESULT;
using w32::ULONG;
using w32::FAILED;
using w32::SUCCEEDED;

using IID = w32::GUID;
inline bool operator==(const IID& a, const IID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
inline constexpr IID IID_IStream = {0x0000000c, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Seek origins.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// Stat.
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    std::u16string name;  // empty with STATFLAG_NONAME
    DWORD type = 0;
    std::uint64_t size = 0;
    w32::FILETIME mtime{};
    w32::FILETIME ctime{};
    w32::FILETIME atime{};
    DWORD mode = 0;
    DWORD locksSupported = 0;
    IID clsid{};
    DWORD stateBits = 0;
};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class ISequentialStream : public IUnknown {
public:
    // S_OK also at the end of the data (then *read is 0).
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

class IStream : public ISequentialStream {
public:
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(std::uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t size, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;
};

// One counted reference on a stream, given back when the holder goes.
class StreamRef {
public:
    StreamRef() = default;
    // Takes a new reference on s.
    explicit StreamRef(IStream* s) : p_(s) {
        if (p_) p_->AddRef();
    }
    StreamRef(const StreamRef& o) : StreamRef(o.p_) {}
    StreamRef(StreamRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    StreamRef& operator=(StreamRef o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~StreamRef() { reset(); }
    // Adopts a reference the caller already holds.
    static StreamRef adopt(IStream* s) {
        StreamRef r;
        r.p_ = s;
        return r;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    IStream* get() const { return p_; }
    IStream* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    IStream* p_ = nullptr;
};

}  // namespace mime
