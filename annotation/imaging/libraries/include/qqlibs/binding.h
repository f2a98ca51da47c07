// The engine's calls into the template field library (reze32.so) and the
// stamp library (rizi32.so), two outside components loaded at run time and
// bound through eleven entry points each, looked up by name:
//
//   tm_RezeOpenLibrary   tm_RezeCreateLibrary  tm_RezeCloseLibrary  tm_RezeGetFirst
//   tm_RezeGetNext       tm_RezeGetPrev        tm_RezeGetLast       tm_RezeGetIndex
//   tm_RezeModify        tm_RezeAdd            tm_RezeDelete
//
// and the same with st_Stamp... for stamps. Each entry takes the arguments of
// its qq_ forwarder in the same order and its result is returned unchanged.
//
// A forwarder first loads the component when none is loaded (reze32.so or
// rizi32.so in the program folder), then calls its entry; an entry the
// component lacks gives -1 without a call. Register loads a component by
// path, replacing a loaded one: a bare name (no '/') means that file in the
// program folder, a Windows name "X.DLL" the module "x.so" there; nothing is
// ever looked up on the library search path. A missing entry does not fail
// the registration. Unregister frees the component (-1 when none was loaded);
// the next forwarder loads it again.
//
// The binding is per process, for the user-interface thread; when the engine
// is unloaded a loaded stamp component is freed with it.
#pragma once

#include <cstdint>
#include <string>

#include "qqlibs/records.h"

#define QQLIBS_API extern "C" __attribute__((visibility("default")))

QQLIBS_API int16_t qq_RezeRegisterDll(const char* path);
QQLIBS_API int16_t qq_RezeUnregisterDll();
QQLIBS_API int16_t qq_RezeOpenLibrary(const char* libraryPath);
QQLIBS_API int16_t qq_RezeCreateLibrary(const char* libraryPath);
QQLIBS_API int16_t qq_RezeCloseLibrary(int16_t library);
QQLIBS_API int16_t qq_RezeGetFirst(int16_t library, _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeGetNext(int16_t library, _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeGetPrev(int16_t library, _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeGetLast(int16_t library, _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeGetIndex(int16_t library, int16_t index, _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeModify(int16_t library, int16_t index, const _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeAdd(int16_t library, const _reze_record_struct* record);
QQLIBS_API int16_t qq_RezeDelete(int16_t library, int16_t index);

QQLIBS_API int16_t qq_StampRegisterDll(const char* path);
QQLIBS_API int16_t qq_StampUnregisterDll();
QQLIBS_API int16_t qq_StampOpenLibrary(const char* libraryPath);
QQLIBS_API int16_t qq_StampCreateLibrary(const char* libraryPath);
QQLIBS_API int16_t qq_StampCloseLibrary(int16_t library);
QQLIBS_API int16_t qq_StampGetFirst(int16_t library, _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampGetNext(int16_t library, _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampGetPrev(int16_t library, _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampGetLast(int16_t library, _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampGetIndex(int16_t library, int16_t index, _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampModify(int16_t library, int16_t index, const _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampAdd(int16_t library, const _stamp_record_struct* record);
QQLIBS_API int16_t qq_StampDelete(int16_t library, int16_t index);

namespace qqlibs {

// The folder in which bare component names are found: the program folder,
// unless a host that runs outside it (a test) names another. Empty restores
// the program folder.
void setComponentFolder(const std::string& folder);
std::string componentFolder();

// The path a component name given to Register stands for.
std::string componentPath(const std::string& name);

}  // namespace qqlibs
