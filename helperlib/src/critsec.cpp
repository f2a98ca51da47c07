/*
 * Enters and leaves a critical section, with held_ turning a repeated lock() or unlock() into a
 * no-op; a null section disables both.
 */
#include "ulvhlps/critsec.h"

namespace ulvhlps {

critseclock::critseclock(critsecobj* section, int lock) : section_(section) {
    if (lock) this->lock();
}

void critseclock::lock() {
    if (!section_ || held_) return;
    w32::EnterCriticalSection(section_->get());
    held_ = 1;
}

void critseclock::unlock() {
    if (!section_ || !held_) return;
    w32::LeaveCriticalSection(section_->get());
    held_ = 0;
}

}  // namespace ulvhlps
