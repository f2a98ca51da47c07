#include "bodyfile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "mime/streamonfile.h"
#include "mime/utils.h"
#include "w32/file.h"
#include "w32/text.h"

namespace mime {

#ifdef ULV_MIME_MEMORY_BODIES
// The fuzz build: bodies in memory files, so that an input costs no disk.
HRESULT CreateBodyFile(CUtils*, StreamRef* out) {
    int fd = memfd_create("mime-body", MFD_CLOEXEC);
    if (fd < 0) return w32::E_OUTOFMEMORY;
    std::u16string path = w32::text::utf8ToUtf16("/proc/self/fd/" + std::to_string(fd));
    CStreamOnFile* s = nullptr;
    HRESULT hr = CreateStreamOnFile(&s);
    if (SUCCEEDED(hr)) {
        StreamRef ref = StreamRef::adopt(s);
        hr = s->Open(path.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ, w32::OPEN_EXISTING, 0);
        if (SUCCEEDED(hr)) *out = std::move(ref);
    }
    close(fd);
    return hr;
}
#else
HRESULT CreateBodyFile(CUtils* context, StreamRef* out) {
    std::u16string path = context->TempFolder();
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    path += NewGuidString();
    CStreamOnFile* s = nullptr;
    HRESULT hr = CreateStreamOnFile(&s);
    if (FAILED(hr)) return hr;
    StreamRef ref = StreamRef::adopt(s);
    // A new name only (never an existing file or link), readable by its
    // owner alone: bodies hold the mail's contents.
    hr = s->Open(path.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ, w32::CREATE_NEW,
                 w32::FILE_FLAG_DELETE_ON_CLOSE | w32::FILE_ATTRIBUTE_TEMPORARY);
    if (FAILED(hr)) return hr;
    if (auto f = w32::files::object(s->Handle())) {
        fchmod(f->fd(), 0600);
        // The name is never used again: without it a process that is
        // killed leaves no body behind.
        unlink(w32::text::utf16ToUtf8(path).c_str());
    }
    *out = std::move(ref);
    return w32::S_OK;
}
#endif

}  // namespace mime
