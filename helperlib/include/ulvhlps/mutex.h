// Named mutexes and their guards.
//
// ulvhlps::mutexobj creates a mutex, or opens it when the name exists
// (CreateMutexW rules; a narrow name is converted from the ANSI code page; a
// null name makes an unnamed mutex). When that fails the object holds no
// handle, and the text "mutexobj: failed to create mutex[<name>],
// err[<error>]" (cut to 511 characters) goes to the debug output (standard
// error here); nothing else reports it. The destructor closes the handle.
//
// ulvhlps::mutexlock binds a mutexobj (not owned; it must outlive the guard).
// A mutex belongs to the thread that acquired it, and mutexes are recursive:
// each acquisition needs a release. The guard therefore counts what it
// acquired and its unlock releases exactly that, once: a guard that acquired
// nothing releases nothing (so it never gives away an ownership that another
// guard of the same thread holds). After unlock the guard is spent; a new
// guard acquires again. Guards bound to a mutexobj without a handle neither
// wait nor report. Guards are not shared between threads.
#pragma once

#include "ulvhlps/handle.h"
#include "w32/types.h"

namespace ulvhlps {

class mutexobj : public handle_c {
public:
    explicit mutexobj(const char* name, w32::LPSECURITY_ATTRIBUTES security = nullptr,
                      w32::BOOL initiallyowned = w32::FALSE);
    explicit mutexobj(const w32::WCHAR* name, w32::LPSECURITY_ATTRIBUTES security = nullptr,
                      w32::BOOL initiallyowned = w32::FALSE);
};

class mutexlock {
public:
    // With lock set and a handle present, waits for the mutex without
    // time-out. A mutex left abandoned by a thread or process that ended
    // counts as acquired.
    explicit mutexlock(mutexobj& mutex, int lock = 1);
    ~mutexlock() { unlock(); }
    mutexlock(const mutexlock&) = delete;
    mutexlock& operator=(const mutexlock&) = delete;

    // Tries the mutex without waiting: 1 when another thread or process
    // holds it; 0 when the calling thread now owns it (the guard will
    // release it; a spent guard gives it back at once), or without a handle.
    int islockedelsewhere();
    // Releases what the guard acquired; later calls do nothing.
    void unlock();

private:
    mutexobj& mutex_;
    w32::LONG released_ = 0;
    w32::LONG acquired_ = 0;
};

}  // namespace ulvhlps
