// Factories of the library's heap objects, for callers that must not
// create or free them with their own memory functions: an object made here
// is destroyed by the matching delete function of the same module. A
// factory that cannot get memory returns null and leaves nothing behind;
// every delete function accepts null.
#pragma once

#include "ulvhlps/registry.h"
#include "w32/types.h"

namespace ulvhlps {

// A registry_c on HKEY_LOCAL_MACHINE, or on the root of that number
// (registry_c::classesroot ... registry_c::dynamicdata).
registry_c* createregistry();
registry_c* createregistryroot(w32::DWORD root);
void deleteregistry(registry_c* registry);

}  // namespace ulvhlps
