// Temporary body files: a new GUID-named file in the context's folder,
// private to the user, whose name goes as soon as it is open (the file goes
// with its last stream). The fuzz build keeps them in memory files.
#pragma once

#include "mime/stream.h"

namespace mime {

class CUtils;

// S_OK with *out holding the new stream, or the file's error.
HRESULT CreateBodyFile(CUtils* context, StreamRef* out);

}  // namespace mime
