// What the parser fuzz targets share: an input in a memory file, and a walk
// over every entity of a parsed tree (bodies read, names and values decoded).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "mime/mime.h"
#include "w32/file.h"
#include "w32/text.h"

namespace fuzzmime {

using namespace mime;

// A memory file holding the bytes, open as a stream; *fdOut gets the
// descriptor to close after the stream.
inline StreamRef memoryFile(const uint8_t* data, size_t size, int* fdOut) {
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

inline void walk(CMimeEntity* e, int depth) {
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

}  // namespace fuzzmime
