#include "ulvhlps/factories.h"

#include <new>

namespace ulvhlps {

registry_c* createregistry() { return new (std::nothrow) registry_c(); }

registry_c* createregistryroot(w32::DWORD root) { return new (std::nothrow) registry_c(root); }

void deleteregistry(registry_c* registry) { delete registry; }

}  // namespace ulvhlps
