// Critical sections and their guard, serialising the threads of one
// process. Sections are recursive (the holder may enter again and must
// leave as often).
//
// ulvhlps::critseclock binds a critsecobj (not owned, may be null) and
// remembers whether it holds it: lock enters only when it does not hold the
// section, unlock leaves only when it does, so a guard never leaves a section
// it did not enter. The destructor unlocks. Guards are not shared between
// threads.
#pragma once

#include "w32/sync.h"

namespace ulvhlps {

class critsecobj {
public:
    critsecobj() { w32::InitializeCriticalSection(&section_); }
    ~critsecobj() { w32::DeleteCriticalSection(&section_); }
    critsecobj(const critsecobj&) = delete;
    critsecobj& operator=(const critsecobj&) = delete;

    w32::CRITICAL_SECTION* get() { return &section_; }

private:
    w32::CRITICAL_SECTION section_;
};

class critseclock {
public:
    explicit critseclock(critsecobj* section, int lock = 1);
    ~critseclock() { unlock(); }
    critseclock(const critseclock&) = delete;
    critseclock& operator=(const critseclock&) = delete;

    void lock();
    void unlock();

private:
    critsecobj* section_;
    w32::LONG held_ = 0;
};

}  // namespace ulvhlps
