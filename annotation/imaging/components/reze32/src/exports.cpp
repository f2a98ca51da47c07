// reze32.so: the template field library, kept in the library file its
// caller names (by default the user's CPTMLIB.DAT).
#include "qqlibs/componententries.h"

// Exposes one shared qqlibs::ComponentEntries object for _reze_record_struct through functions
// with C linkage. Each function hands its arguments on unchanged and returns the member's int16_t
// as it is, so paths, library numbers, indexes and record pointers are not checked at this level.
#define REZE32_API extern "C" __attribute__((visibility("default")))

namespace {

using Record = _reze_record_struct;

// Built on the first call from any export and then kept, so that all the exports work on the same
// object. C++ guards only this construction against concurrent first calls, not the calls made on
// the object afterwards.
qqlibs::ComponentEntries<Record>& entries() {
    static qqlibs::ComponentEntries<Record> component;
    return component;
}

}  // namespace

REZE32_API int16_t tm_RezeOpenLibrary(const char* path) { return entries().open(path); }
REZE32_API int16_t tm_RezeCreateLibrary(const char* path) { return entries().create(path); }
REZE32_API int16_t tm_RezeCloseLibrary(int16_t lib) { return entries().close(lib); }
REZE32_API int16_t tm_RezeGetFirst(int16_t lib, Record* r) { return entries().getFirst(lib, r); }
REZE32_API int16_t tm_RezeGetNext(int16_t lib, Record* r) { return entries().getNext(lib, r); }
REZE32_API int16_t tm_RezeGetPrev(int16_t lib, Record* r) { return entries().getPrev(lib, r); }
REZE32_API int16_t tm_RezeGetLast(int16_t lib, Record* r) { return entries().getLast(lib, r); }
REZE32_API int16_t tm_RezeGetIndex(int16_t lib, int16_t i, Record* r) { return entries().getIndex(lib, i, r); }
REZE32_API int16_t tm_RezeModify(int16_t lib, int16_t i, const Record* r) { return entries().modify(lib, i, r); }
REZE32_API int16_t tm_RezeAdd(int16_t lib, const Record* r) { return entries().add(lib, r); }
// The member is named remove because delete is a C++ keyword.
REZE32_API int16_t tm_RezeDelete(int16_t lib, int16_t i) { return entries().remove(lib, i); }
