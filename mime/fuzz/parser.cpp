// Fuzz target for the parser: any bytes as a mail, loaded from a file,
// walked (bodies read, file names decoded) and saved again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "mime/mime.h"
#include "w32/file.h"
#include "w32/text.h"

using namespace mime;

namespace {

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

StreamRef memoryFile(const uint8_t* data, size_t size, int* fdOut) {
    int fd = memfd_create("mime-fuzz", MFD_CLOEXEC);
    *fdOut = fd;
    if (fd < 0) return {};
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) return {};
    std::u16string path = w32::text::utf8ToUtf16("/proc/self/fd/" + std::to_string(fd));
    CStreamOnFile* s = nullptr;
    if (FAILED(CreateStreamOnFile(&s))) return {};
    StreamRef ref = StreamRef::adopt(s);
    if (FAILED(s->Open(path.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE,
                       w32::OPEN_EXISTING, 0)))
        return {};
    return ref;
}

void walk(CMimeEntity* e, int depth) {
    if (depth > kMaxMultipartDepth + 1) __builtin_trap();
    e->GetContentType();
    e->GetFileName();
    CHeaderFieldCollection all;
    e->GetAllHeaders(all);
    for (unsigned i = 0; i < all.GetCount(); ++i) all.GetItem(i)->GetValueW();
    IStream* s = nullptr;
    if (e->GetBodyStream(&s) == w32::S_OK) {
        char buf[4096];
        ULONG n = 0;
        while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n) {
        }
        s->Release();
    }
    CMimeEntityCollection kids;
    e->GetChildren(kids);
    for (unsigned i = 0; i < kids.GetCount(); ++i) walk(kids.GetItem(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CUtils* ctx = context();
    if (!ctx) return 0;
    int fd = -1, outFd = -1;
    StreamRef in = memoryFile(data, size, &fd);
    StreamRef out = memoryFile(nullptr, 0, &outFd);
    if (in && out) {
        for (int mode = 0; mode < 3; mode += 2) {
            ctx->Settings().SetUnfoldMode(mode);
            in->Seek(0, STREAM_SEEK_SET, nullptr);
            CMimeMessage* m = nullptr;
            if (FAILED(CreateMimeMessage(&m, ctx))) break;
            m->Load(in.get());
            walk(m, 0);
            m->Save(out.get(), mode);
            m->SetMimeVersion(0);
            m->Save(out.get(), 1);
            ReleaseMimeMessage(m);
        }
    }
    in.reset();
    out.reset();
    if (fd >= 0) close(fd);
    if (outFd >= 0) close(outFd);
    return 0;
}
