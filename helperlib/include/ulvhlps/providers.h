// The process's replacement system objects (ulvhlps::subsystemproviders):
// one slot per replaceable interface, 0 ISystemIO, 1 ISystemRegistry,
// 2 ISystemDLL. The table is process memory kept by the platform layer
// (w32/providers.h), so every module of the process that builds this
// library in finds the same table, and no other process can reach it.
//
// Every user of the three interfaces chooses its object at each operation:
// the replacement in the slot when there is one, else the default
// (CSystemIO, CSystemDLL, or the registry class's own default).
// getio and getdll do that choice for the file and module calls.
//
// Registering: a component stores the address of its object with set (a
// host or a test); 0 returns the slot to the defaults. The object must stay
// alive and usable from every thread while its address stands in the
// table. The system's own modules only read the table.
#pragma once

#include "ulvhlps/systemdll.h"
#include "ulvhlps/systemio.h"

namespace ulvhlps {

class subsystemproviders {
public:
    static constexpr int systemio = 0;
    static constexpr int systemregistry = 1;
    static constexpr int systemdll = 2;

    // Makes the table reachable. The table always exists here, so there is
    // nothing that can fail; kept for callers that map before reading.
    static void map();
    // map, then the object in the slot, or null (also for another slot).
    static void* get(int slot);
    // Stores an object (null empties the slot); 1, or 0 for another slot.
    // The address is that of the interface itself: prefer setio and setdll,
    // which convert to it.
    static int set(int slot, void* object);
    static int setio(ISystemIO* object);
    static int setdll(ISystemDLL* object);

    // The object for a file or module call: the replacement, else the
    // module's default object. Never null.
    static ISystemIO* getio();
    static ISystemDLL* getdll();
};

}  // namespace ulvhlps
