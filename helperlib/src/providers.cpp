/*
 * Hands out the objects for system I/O and DLL calls: a replacement from the w32 provider table if
 * one is set, else a default built on first use. The table is asked on each call, so a replacement
 * takes effect from the next getio or getdll.
 */
#include "ulvhlps/providers.h"

#include "w32/providers.h"

namespace ulvhlps {

void subsystemproviders::map() {}

void* subsystemproviders::get(int slot) {
    map();
    return w32::providers::get(slot);
}

int subsystemproviders::set(int slot, void* object) { return w32::providers::set(slot, object) ? 1 : 0; }

int subsystemproviders::setio(ISystemIO* object) { return set(systemio, object); }

int subsystemproviders::setdll(ISystemDLL* object) { return set(systemdll, object); }

// The defaults are never destroyed, so that calls made while the process
// ends still find them.

ISystemIO* subsystemproviders::getio() {
    static CSystemIO* const defaults = new CSystemIO;
    // The slot keeps a bare void pointer, so it must be filled with an ISystemIO pointer, as setio
    // does.
    auto* replacement = static_cast<ISystemIO*>(get(systemio));
    return replacement ? replacement : defaults;
}

ISystemDLL* subsystemproviders::getdll() {
    static CSystemDLL* const defaults = new CSystemDLL;
    auto* replacement = static_cast<ISystemDLL*>(get(systemdll));
    return replacement ? replacement : defaults;
}

}  // namespace ulvhlps
