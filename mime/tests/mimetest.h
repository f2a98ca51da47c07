// Shared helpers of the MIME tests: a library context in a sandbox, file
// streams over sandbox files, and whole-stream reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mime/mime.h"
#include "sandbox.h"

namespace mimetest {

class Lib {
public:
    Lib();
    ~Lib();
    mime::CUtils* ctx() const { return ctx_; }
    ulvtest::Sandbox& sandbox() { return sandbox_; }
    // A new heap stream over a new file holding `bytes`, at position 0.
    mime::StreamRef file(const std::string& bytes, const std::string& name = "");
    // A new empty file stream for output.
    mime::StreamRef output(const std::string& name = "");
    std::string path(const std::string& name) const { return sandbox_.path(name); }

private:
    ulvtest::Sandbox sandbox_;
    mime::CUtils* ctx_ = nullptr;
    int files_ = 0;
};

// An in-memory stream that records the size of every write and can be told
// to fail its writes or seeks.
class MemoryStream : public mime::IStream {
public:
    std::string data;
    std::uint64_t pos = 0;
    std::vector<w32::ULONG> writes;
    w32::HRESULT failWrites = w32::S_OK;
    w32::HRESULT failSeeks = w32::S_OK;

    w32::HRESULT QueryInterface(const mime::IID&, void** out) override {
        *out = nullptr;
        return w32::E_NOINTERFACE;
    }
    w32::ULONG AddRef() override { return ++refs; }
    w32::ULONG Release() override { return --refs; }  // lives on the stack
    w32::HRESULT Read(void* buffer, w32::ULONG size, w32::ULONG* read) override;
    w32::HRESULT Write(const void* buffer, w32::ULONG size, w32::ULONG* written) override;
    w32::HRESULT Seek(std::int64_t move, w32::DWORD origin, std::uint64_t* newPosition) override;
    w32::HRESULT SetSize(std::uint64_t size) override {
        data.resize(size);
        return w32::S_OK;
    }
    w32::HRESULT CopyTo(mime::IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) override { return w32::E_NOTIMPL; }
    w32::HRESULT Commit(w32::DWORD) override { return w32::S_OK; }
    w32::HRESULT Revert() override { return w32::S_OK; }
    w32::HRESULT LockRegion(std::uint64_t, std::uint64_t, w32::DWORD) override { return w32::E_NOTIMPL; }
    w32::HRESULT UnlockRegion(std::uint64_t, std::uint64_t, w32::DWORD) override { return w32::S_OK; }
    w32::HRESULT Stat(mime::STATSTG*, w32::DWORD) override { return w32::E_NOTIMPL; }
    w32::HRESULT Clone(mime::IStream**) override { return w32::E_NOTIMPL; }
    w32::ULONG refs = 1;
};

// The whole stream from its start (the position is left at the end).
std::string readAll(mime::IStream* s);
// The body of an entity, read through GetBodyStream.
std::string body(mime::CMimeEntity* e);
void setBody(mime::CMimeEntity* e, const std::string& bytes);
std::u16string u16(const std::string& utf8);
std::string u8(const std::u16string& s);

}  // namespace mimetest
