// rizi32.so: the stamp library, kept in the library file its caller names
// (by default the user's STPLIB.DAT).
#include "qqlibs/componententries.h"

// Gives callers C functions over a single qqlibs::ComponentEntries object that handles
// _stamp_record_struct. Opening and creating take a path, while the other calls take a library
// number; arguments and int16_t results pass through untouched, with no check or translation here.
#define RIZI32_API extern "C" __attribute__((visibility("default")))

namespace {

using Record = _stamp_record_struct;

// The function-local static makes every export share one object, constructed when the first of
// them is called. A local object in each export would lose whatever state an earlier call had left
// in it.
qqlibs::ComponentEntries<Record>& entries() {
    static qqlibs::ComponentEntries<Record> component;
    return component;
}

}  // namespace

RIZI32_API int16_t st_StampOpenLibrary(const char* path) { return entries().open(path); }
RIZI32_API int16_t st_StampCreateLibrary(const char* path) { return entries().create(path); }
RIZI32_API int16_t st_StampCloseLibrary(int16_t lib) { return entries().close(lib); }
RIZI32_API int16_t st_StampGetFirst(int16_t lib, Record* r) { return entries().getFirst(lib, r); }
RIZI32_API int16_t st_StampGetNext(int16_t lib, Record* r) { return entries().getNext(lib, r); }
RIZI32_API int16_t st_StampGetPrev(int16_t lib, Record* r) { return entries().getPrev(lib, r); }
RIZI32_API int16_t st_StampGetLast(int16_t lib, Record* r) { return entries().getLast(lib, r); }
RIZI32_API int16_t st_StampGetIndex(int16_t lib, int16_t i, Record* r) { return entries().getIndex(lib, i, r); }
// The record is const here and in st_StampAdd, whereas the st_StampGet calls take a writable one.
RIZI32_API int16_t st_StampModify(int16_t lib, int16_t i, const Record* r) { return entries().modify(lib, i, r); }
RIZI32_API int16_t st_StampAdd(int16_t lib, const Record* r) { return entries().add(lib, r); }
RIZI32_API int16_t st_StampDelete(int16_t lib, int16_t i) { return entries().remove(lib, i); }
