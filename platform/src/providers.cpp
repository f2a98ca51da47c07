// The process-local table of replacement system objects.
#include "w32/providers.h"

#include <atomic>

namespace w32::providers {

namespace {
// Holds one pointer per slot; the release store in set pairs with the acquire load in get, so a
// reader sees the object's prior setup.
std::atomic<void*> g_slots[kSlots];
}

void* get(int slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    return g_slots[slot].load(std::memory_order_acquire);
}

bool set(int slot, void* object) {
    if (slot < 0 || slot >= kSlots) return false;
    g_slots[slot].store(object, std::memory_order_release);
    return true;
}

}  // namespace w32::providers
