// The handle table: every kernel object the layer hands out (files, find
// searches, mutexes, events, mappings, processes, mailslots) lives behind a
// HANDLE that indexes this table. Values are multiples of four from 0x100,
// as on Windows, and a closed value is not reused soon.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "w32/types.h"

namespace w32 {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Base of every object behind a handle.
class ULV_API KernelObject {
public:
    virtual ~KernelObject();
    // Waits up to `ms` (INFINITE allowed) for the object to become signalled.
    // Objects that cannot be waited on answer WAIT_FAILED with
    // ERROR_INVALID_HANDLE (the default).
    virtual DWORD wait(DWORD ms);
    // Objects release what a close releases on Windows in their destructors,
    // which run once the handle is closed and no call still uses the object.
};

// An object that ReadFile and WriteFile reach: files, mailslots, devices.
// Each sets the last error itself when it fails.
class ULV_API StreamObject : public KernelObject {
public:
    virtual BOOL read(void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);
    virtual BOOL write(const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped);
};

// Names that CreateFile does not take to the file system (for example
// "\\.\mailslot\..."): a facility registers its prefix once and CreateFile
// hands it every name that starts with it (compared without case).
namespace devices {
// name: the whole name in UTF-8. Returns a handle, or INVALID_HANDLE_VALUE
// with the last error set.
using Opener = std::function<HANDLE(const std::string& name, DWORD access, DWORD share, DWORD disposition)>;
ULV_API void registerPrefix(const std::string& prefix, Opener opener);
// True when a registered prefix took the name; *result is then its answer.
ULV_API bool open(const std::string& name, DWORD access, DWORD share, DWORD disposition, HANDLE* result);
}  // namespace devices

namespace handles {
// Enters an object and returns its new handle (never null or INVALID_HANDLE_VALUE).
ULV_API HANDLE insert(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null (last error untouched).
ULV_API std::shared_ptr<KernelObject> lookup(HANDLE h);
// Removes the handle. False for an unknown handle.
ULV_API bool remove(HANDLE h);
// Number of open handles (diagnostics and leak tests).
ULV_API std::size_t count();

template <class T>
std::shared_ptr<T> get(HANDLE h) {
    return std::dynamic_pointer_cast<T>(lookup(h));
}
}  // namespace handles

// Closes any handle of the table. FALSE with ERROR_INVALID_HANDLE for an unknown one.
ULV_API BOOL CloseHandle(HANDLE h);
ULV_API DWORD WaitForSingleObject(HANDLE h, DWORD ms);

}  // namespace w32
