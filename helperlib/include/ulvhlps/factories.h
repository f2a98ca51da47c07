// Factories of the library's heap objects, for callers that must not
// create or free them with their own memory functions: an object made here
// is destroyed by the matching delete function of the same module. A
// factory that cannot get memory returns null and leaves nothing behind;
// every delete function accepts null.
#pragma once

#include "ulvhlps/binaryfile.h"
#include "ulvhlps/dirfilelist.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/textfile.h"
#include "w32/types.h"

namespace ulvhlps {

// A closed binaryfile_c / textfile_c; deletebinaryfile destroys either
// (through the virtual destructor, which closes an open file).
binaryfile_c* createbinaryfile();
textfile_c* createtextfile();
void deletebinaryfile(binaryfile_c* file);

// A registry_c on HKEY_LOCAL_MACHINE, or on the root of that number
// (registry_c::classesroot ... registry_c::dynamicdata).
registry_c* createregistry();
registry_c* createregistryroot(w32::DWORD root);
void deleteregistry(registry_c* registry);

// A dirfilelist_c listing folder's matches of pattern, at most maximum.
dirfilelist_c* createdirfilelist(const char* folder, const char* pattern, int maximum);
void deletedirfilelist(dirfilelist_c* list);

}  // namespace ulvhlps
