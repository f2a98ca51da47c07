/*
 * Keeps the process-wide generation, clock and pause hook in atomics, so they can be replaced
 * while other threads log; with no clock set, the local time is used.
 */
#include "ulvlog/detail.h"

#include <atomic>

#include "w32/time.h"

namespace ulvlog {

namespace {
std::atomic<Generation> g_generation{Generation::v203};
std::atomic<detail::Clock> g_clock{nullptr};
std::atomic<detail::Pause> g_pause{nullptr};
}  // namespace

void setGeneration(Generation generation) { g_generation.store(generation); }
Generation generation() { return g_generation.load(); }

// Every generation other than v197 gets the v203 marker.
const char* versionMarker(Generation generation) {
    return generation == Generation::v197 ? "::[ulvlog v197]::" : "::[ulvlog v203]::";
}

namespace detail {
void setClock(Clock clock) { g_clock.store(clock); }
void now(w32::SYSTEMTIME* out) {
    if (Clock clock = g_clock.load()) clock(out);
    else w32::GetLocalTime(out);
}
void setPause(Pause pause) { g_pause.store(pause); }
void pause(const char* point) {
    // Loaded once into a local, so a hook cleared meanwhile is not called as null.
    if (Pause hook = g_pause.load(std::memory_order_relaxed)) hook(point);
}
}  // namespace detail

}  // namespace ulvlog
