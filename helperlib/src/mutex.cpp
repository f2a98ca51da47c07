/*
 * Creates mutexes and guards them with a counting lock. Both mutexobj constructors go through
 * createMutex and leave the handle to handle_c. A mutexlock refers to the mutexobj, which must
 * outlive it, and counts in acquired_ each ownership it keeps. unlock gives back that many and
 * leaves the guard spent, so a second unlock does nothing.
 */
#include "ulvhlps/mutex.h"

#include <string>

#include "debugoutput.h"
#include "w32/error.h"
#include "w32/format.h"
#include "w32/sync.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// The debug text is cut to 512 characters with its terminator.
constexpr std::size_t kDebugTextMax = 511;

w32::HANDLE createMutex(const w32::WCHAR* name, w32::LPSECURITY_ATTRIBUTES security, w32::BOOL owned) {
    w32::HANDLE h = w32::CreateMutexW(security, owned, name);
    if (!h) {
        // Read first and set again below, so the caller sees why the creation failed and not what
        // the debug output left.
        w32::DWORD error = w32::GetLastError();
        std::string text = w32::fmt::format("mutexobj: failed to create mutex[%S], err[%ld]", name ? name : u"",
                                       static_cast<w32::LONG>(error));
        text.resize(w32::text::ansiCutLength(text, kDebugTextMax));
        detail::debugoutput(text);
        w32::SetLastError(error);
    }
    return h;
}

}  // namespace

mutexobj::mutexobj(const w32::WCHAR* name, w32::LPSECURITY_ATTRIBUTES security, w32::BOOL initiallyowned)
    : handle_c(createMutex(name, security, initiallyowned)) {}

mutexobj::mutexobj(const char* name, w32::LPSECURITY_ATTRIBUTES security, w32::BOOL initiallyowned) {
    if (name) {
        std::u16string wide = w32::text::toWide(name);
        handle_ = createMutex(wide.c_str(), security, initiallyowned);
    } else {
        // A null name stays null, which asks for an unnamed mutex.
        handle_ = createMutex(nullptr, security, initiallyowned);
    }
}

mutexlock::mutexlock(mutexobj& mutex, int lock) : mutex_(mutex) {
    if (lock && mutex_.get()) {
        // WAIT_OBJECT_0 and WAIT_ABANDONED both make this thread the owner.
        w32::DWORD r = w32::WaitForSingleObject(mutex_.get(), w32::INFINITE);
        if (r == w32::WAIT_OBJECT_0 || r == w32::WAIT_ABANDONED) ++acquired_;
    }
}

int mutexlock::islockedelsewhere() {
    if (!mutex_.get()) return 0;
    // Waiting with a timeout of 0 only probes, yet success takes ownership. A thread that already
    // owns the mutex gets 0 here and one more ownership: after a locking constructor, acquired_
    // goes from 1 to 2.
    w32::DWORD r = w32::WaitForSingleObject(mutex_.get(), 0);
    if (r == w32::WAIT_TIMEOUT) return 1;
    if (r == w32::WAIT_OBJECT_0 || r == w32::WAIT_ABANDONED) {
        // A spent guard can no longer release later: give the mutex back now.
        if (released_) w32::ReleaseMutex(mutex_.get());
        else ++acquired_;
    }
    return 0;
}

void mutexlock::unlock() {
    if (released_) return;
    released_ = 1;
    // A Windows mutex counts its owner's waits, so each needs its own release, made on the owning
    // thread.
    for (; acquired_ > 0; --acquired_) w32::ReleaseMutex(mutex_.get());
}

}  // namespace ulvhlps
