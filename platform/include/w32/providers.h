// The process's replacement system objects: three addresses, one per
// replaceable interface of the helper library (file calls, registry calls,
// module calls). The table lives here, in the shared layer, so that every
// module of a process that builds the helper library in finds the same one.
// It is process memory, not a named object: no other process can reach it
// and redirect this one's calls.
//
// An empty slot (null) means "use the default calls". Reads and writes are
// atomic; whoever stores an object keeps it alive and usable from every
// thread while its address stands in the table.
#pragma once

#include "w32/types.h"

namespace w32::providers {

inline constexpr int kSlots = 3;

// The object in a slot (0 .. kSlots-1), or null (also for another slot number).
ULV_API void* get(int slot);
// Stores an object (null empties the slot). False for another slot number.
ULV_API bool set(int slot, void* object);

}  // namespace w32::providers
