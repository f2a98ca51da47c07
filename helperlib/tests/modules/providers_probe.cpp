// A second module of the test process, with its own copy of the helper
// library: it answers what its file calls reach.
#include "ulvhlps/providers.h"

using ulvhlps::subsystemproviders;

// The object this module's file calls would use.
extern "C" ULV_API void* probe_getio() { return subsystemproviders::getio(); }

// An existence test made the way the file helpers make it: a directory
// search for the path, closed again.
extern "C" ULV_API int probe_fileexists(const w32::WCHAR* path) {
    w32::WIN32_FIND_DATAW data;
    w32::HANDLE find = subsystemproviders::getio()->FindFirstFileW(path, &data);
    if (find == w32::INVALID_HANDLE_VALUE) return 0;
    subsystemproviders::getio()->FindClose(find);
    return 1;
}
