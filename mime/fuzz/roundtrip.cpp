// Fuzz target for the serialiser on parsed trees: any bytes as a mail,
// loaded, saved in both forms (with and without MIME-Version, dot-stuffing
// off and on), and the saved mail loaded and walked again.
#include <cstdint>

#include "fuzzcontext.h"
#include "fuzzparse.h"

using namespace mime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CUtils* ctx = fuzzContext();
    if (!ctx) return 0;
    ctx->Settings().SetUnfoldMode(0);
    int fd = -1, outFd = -1;
    StreamRef in = fuzzmime::memoryFile(data, size, &fd);
    StreamRef out = fuzzmime::memoryFile(nullptr, 0, &outFd);
    CMimeMessage* m = nullptr;
    if (in && out && SUCCEEDED(CreateMimeMessage(&m, ctx))) {
        m->Load(in.get());
        m->Save(out.get(), 0);
        m->SetMimeVersion(0);
        m->Save(out.get(), 1);
        ReleaseMimeMessage(m);
        m = nullptr;
        out->Seek(0, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(CreateMimeMessage(&m, ctx))) {
            m->Load(out.get());
            fuzzmime::walk(m, 0);
            ReleaseMimeMessage(m);
        }
    }
    in.reset();
    out.reset();
    if (fd >= 0) close(fd);
    if (outFd >= 0) close(outFd);
    return 0;
}
