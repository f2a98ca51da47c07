// Critical sections: a std::recursive_mutex constructed in the caller's
// CRITICAL_SECTION storage.
#include <new>

#include "w32/sync.h"

namespace w32 {

// Placement new builds the mutex in the caller's storage, so this must run before any other call
// on the section.
void InitializeCriticalSection(LPCRITICAL_SECTION section) { new (section->storage) std::recursive_mutex(); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { section->lock().lock(); }

// Succeeds again for the thread that already owns the section; each success needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->lock().try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->lock().unlock(); }

// Ends the mutex's lifetime but frees nothing: the storage stays the caller's.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    using Lock = std::recursive_mutex;
    section->lock().~Lock();
}

}  // namespace w32
