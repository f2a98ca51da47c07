// A stamp library component with five of the eleven entries, each giving a
// result of its own so that the tests see which one was called.
#include <cstdint>

#include "qqlibs/records.h"

#define PARTIAL_API extern "C" __attribute__((visibility("default")))

PARTIAL_API int16_t st_StampOpenLibrary(const char*) { return 11; }
PARTIAL_API int16_t st_StampCreateLibrary(const char*) { return 12; }
PARTIAL_API int16_t st_StampCloseLibrary(int16_t library) { return int16_t(library + 100); }
PARTIAL_API int16_t st_StampGetFirst(int16_t, _stamp_record_struct* record) {
    record->index = 7;
    return 7;
}
PARTIAL_API int16_t st_StampAdd(int16_t, const _stamp_record_struct* record) { return int16_t(record->width); }
