/*
 * Creates and deletes library objects through plain functions, so that new and delete for them are
 * both run here. A creator returns null when the object cannot be allocated; otherwise the caller
 * owns it until the matching delete function, which also accepts null.
 */
#include "ulvhlps/factories.h"

#include <new>

namespace ulvhlps {

binaryfile_c* createbinaryfile() { return new (std::nothrow) binaryfile_c(); }

textfile_c* createtextfile() { return new (std::nothrow) textfile_c(); }

void deletebinaryfile(binaryfile_c* file) { delete file; }

registry_c* createregistry() { return new (std::nothrow) registry_c(); }

registry_c* createregistryroot(w32::DWORD root) { return new (std::nothrow) registry_c(root); }

void deleteregistry(registry_c* registry) { delete registry; }

dirfilelist_c* createdirfilelist(const char* folder, const char* pattern, int maximum) {
    return new (std::nothrow) dirfilelist_c(folder, pattern, maximum);
}

void deletedirfilelist(dirfilelist_c* list) { delete list; }

}  // namespace ulvhlps
