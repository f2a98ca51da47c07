#include "bodyfile.h"

#include <sys/stat.h>

#include "mime/streamonfile.h"
#include "mime/utils.h"
#include "w32/file.h"

namespace mime {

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
    if (auto f = w32::files::object(s->Handle())) fchmod(f->fd(), 0600);
    *out = std::move(ref);
    return w32::S_OK;
}

}  // namespace mime
