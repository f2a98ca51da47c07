// Temporary body files: a new GUID-named file in the context's folder,
// private to the user and deleted when its last stream goes.
#pragma once

#include "mime/stream.h"

namespace mime {

class CUtils;

// S_OK with *out holding the new stream, or the file's error.
HRESULT CreateBodyFile(CUtils* context, StreamRef* out);

}  // namespace mime
