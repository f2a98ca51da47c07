// Mutexes, events and critical sections with the Windows behaviour the
// system relies on.
//
// Names. A named object is one file per name, shared by every process that
// uses the name: "Global\<rest>" lives in folders::machineRuntime() (sticky
// and world-writable, 01777, like /tmp, so that every user's programs can
// create machine-wide objects: see folders::makeMachineRuntime; when it is
// missing and cannot be made, in a private "global" folder of
// userRuntime()); "Local\<rest>" and plain names live in
// folders::userRuntime(). The prefixes compare without case, the rest of the
// name with case. Each kind has its own files ("mutex.<name>",
// "event.<name>", "mapping.<name>"): a mutex and an event may share a name.
// '/' and '%' are written as %2F and %25; a name whose file name would pass
// 255 bytes becomes "<kind>#<SHA-256 of the name in hex>". Files have mode
// 0600, also in the machine folder: a process that may open an object's
// file can lock its bytes, so only the creator's user opens it; an own file
// found open to others is closed to them. A name whose file another user
// made (root included, and root too meets such files) fails at once with
// ERROR_ACCESS_DENIED: its owner could hold the object's bytes for ever.
// Files are opened with O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, the owner
// checked on the opened descriptor, and are never removed (they are a few
// bytes each, on a runtime folder that the machine clears at boot).
//
// Existence. Every open handle holds a shared lock on the name's file. A
// name exists while some process holds such a lock; the first process that
// creates it when nobody holds it gets a fresh object (state reset), so an
// object lives, as on Windows, until its last handle in any process closes.
//
// Waits never block without a bound inside: a wait with a time-out returns
// WAIT_TIMEOUT after it; INFINITE is a loop of bounded waits.
#pragma once

#include <mutex>
#include <new>

#include "w32/handle.h"
#include "w32/types.h"

namespace w32 {

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

// Mutexes: owned per thread and recursive (the owner may wait again and must
// release as often). Between processes the owner holds an exclusive lock on
// the name's file, and the file keeps a holder record; a process or thread
// that ended while owning a mutex leaves it abandoned: the next waiter gets
// WAIT_ABANDONED and owns it. Closing the last handle of a process releases
// a mutex that one of its threads still owns (not abandoned).
//
// CreateMutex: a null or empty name makes an unnamed mutex. An existing name
// opens that mutex, ignores bInitialOwner and sets ERROR_ALREADY_EXISTS
// (otherwise the last error is 0). Security attributes are accepted and
// have no effect. Null with the last error set on failure: a name with a
// backslash after its optional prefix ("Global\a\b", "a\b") fails with
// ERROR_BAD_PATHNAME, as do OpenMutex calls with such a name.
ULV_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL bInitialOwner, LPCWSTR name);
ULV_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL bInitialOwner, LPCSTR name);
// Null with ERROR_FILE_NOT_FOUND when no process has a handle to the name.
// The access mask is accepted and not checked.
ULV_API HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ULV_API HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
ULV_API BOOL ReleaseMutex(HANDLE mutex);

// Events: manual-reset (stays signalled until ResetEvent) or auto-reset (a
// successful wait resets it; one waiter per SetEvent). Named events are a
// small shared file that each handle maps; waiters sleep on a futex in it.
// An existing name opens that event, keeps its reset kind and state and sets
// ERROR_ALREADY_EXISTS.
ULV_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR name);
ULV_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL bManualReset, BOOL bInitialState, LPCSTR name);
ULV_API HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ULV_API HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// FALSE with ERROR_INVALID_HANDLE for anything but an event.
ULV_API BOOL SetEvent(HANDLE event);
ULV_API BOOL ResetEvent(HANDLE event);

// Critical sections: a std::recursive_mutex built in the caller's storage.
// As on Windows, using one that is not initialised (or deleted) is undefined.
struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
    std::recursive_mutex& lock() { return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage)); }
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

ULV_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count has no effect; always TRUE.
ULV_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
ULV_API void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the section was free or is already held by the calling thread.
ULV_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
ULV_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
ULV_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

}  // namespace w32
