// Fuzz target for header text: any bytes as one unfolded header line, its
// decoded value, its parameters and its folded output; the decoder must
// stay within its input and never throw.
#include <cstdint>
#include <string>

#include "mime/mime.h"
#include "w32/file.h"

using namespace mime;

namespace {

// Counts what it is given; nothing is kept.
class NullStream : public IStream {
public:
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return w32::E_NOINTERFACE;
    }
    // Fixed counts: the object lives on the caller's stack, so a reference given back must not
    // delete it. It has to outlive every holder of a reference.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void*, ULONG, ULONG* read) override {
        if (read) *read = 0;
        return w32::S_OK;
    }
    // Reports the full size as taken, so a caller that checks for short writes sees success.
    HRESULT Write(const void*, ULONG size, ULONG* written) override {
        bytes += size;
        if (written) *written = size;
        return w32::S_OK;
    }
    HRESULT Seek(std::int64_t, DWORD, std::uint64_t* pos) override {
        if (pos) *pos = 0;
        return w32::S_OK;
    }
    HRESULT SetSize(std::uint64_t) override { return w32::S_OK; }
    HRESULT CopyTo(IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) override { return w32::E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return w32::S_OK; }
    HRESULT Revert() override { return w32::S_OK; }
    HRESULT LockRegion(std::uint64_t, std::uint64_t, DWORD) override { return w32::E_NOTIMPL; }
    HRESULT UnlockRegion(std::uint64_t, std::uint64_t, DWORD) override { return w32::S_OK; }
    HRESULT Stat(STATSTG*, DWORD) override { return w32::E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return w32::E_NOTIMPL; }
    std::uint64_t bytes = 0;
};

// Made on the first call and kept for later inputs. If creation leaves null, that null is kept
// too, and each input then returns at once.
CUtils* context() {
    static CUtils* ctx = [] {
        char tmp[w32::MAX_PATH] = {};
        w32::GetTempPathA(sizeof tmp, tmp);
        CUtils* c = nullptr;
        MimeLibCreateA(tmp, &c);
        return c;
    }();
    return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CUtils* ctx = context();
    if (!ctx) return 0;
    // The input may hold NUL bytes. Calls given c_str() see the text up to the first one, while
    // those given the string see it all: of the bytes 'a', NUL, 'b' the first kind gets one, the
    // second three.
    std::string line(reinterpret_cast<const char*>(data), size);
    std::u16string decoded = ctx->DecodeHeaderValue(line.c_str());
    ctx->GetHeaderParameter(line.c_str(), "filename");
    ctx->GetHeaderParameter(line.c_str(), "boundary");
    UnquoteValue(line);
    SplitParameters(line, ';');
    Base64DecodeString(line);
    // Encoding what was decoded gives header text without line ends.
    std::string encoded = ctx->EncodeHeaderValue(decoded.c_str(), 1);
    // A CR, LF or NUL in the encoded text stops the process, which the fuzzer records as a crash.
    if (!IsSafeHeaderValue(encoded)) __builtin_trap();
    if (CHeaderField* f = ParseHeaderLine(line, ctx)) {
        f->GetValueW();
        NullStream out;
        {
            // The inner block ends the writer before the stream it refers to.
            CLazyStreamWriter w(&out, ctx);
            f->Write(w);
            // The writer buffers, so short output reaches the stream only here.
            w.Flush();
        }
        CMimeEntity e(nullptr, ctx);
        e.AddHeader("Content-Type", f->Value().c_str());
        e.AddHeader("Content-Disposition", f->Value().c_str());
        // Fills the content-type cache, so it must follow the AddHeader calls: later field changes
        // do not refresh it.
        e.IsMultipart();
        e.GetCharset();
        e.GetFileName();
        delete f;
    }
    return 0;
}
