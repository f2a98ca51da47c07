// Fuzz target for the parser: any bytes as a mail, loaded from a memory
// file and walked (bodies read, file names and values decoded). The first
// byte also picks the unfold mode. Saving is the round-trip target's.
#include <cstdint>

#include "fuzzcontext.h"
#include "fuzzparse.h"

using namespace mime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CUtils* ctx = fuzzContext();
    if (!ctx) return 0;
    int fd = -1;
    StreamRef in = fuzzmime::memoryFile(data, size, &fd);
    if (in) {
        ctx->Settings().SetUnfoldMode(size ? data[0] % 3 : 0);
        CMimeMessage* m = nullptr;
        if (SUCCEEDED(CreateMimeMessage(&m, ctx))) {
            m->Load(in.get());
            fuzzmime::walk(m, 0);
            ReleaseMimeMessage(m);
        }
    }
    in.reset();
    if (fd >= 0) close(fd);
    return 0;
}
