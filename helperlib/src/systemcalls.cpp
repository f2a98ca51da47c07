// The system-call facade: each slot forwards to the platform call of its
// name, or reports that the platform does not offer it.
#include "ulvhlps/systemcalls.h"

#include "notimplemented.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/mapping.h"
#include "w32/module.h"
#include "w32/process.h"
#include "w32/profile.h"
#include "w32/registry.h"
#include "w32/sync.h"
#include "w32/system.h"
#include "w32/text.h"
#include "w32/time.h"
#include "w32/window.h"

namespace {
// FindExecutable's failure value for "no program found" (SE_ERR_NOASSOC).
const w32::HINSTANCE kNoAssociation = reinterpret_cast<w32::HINSTANCE>(static_cast<w32::INT_PTR>(31));
}  // namespace

using namespace ulvhlps;

// In Win32 terms this closes file, event, mutex, mailslot, mapping, process and thread handles.
// Search handles go to FindClose and registry keys to RegCloseKey instead.
w32::BOOL SystemCalls::CloseHandle(w32::HANDLE object) {
    return w32::CloseHandle(object);
}

// By the Win32 contract a result larger than size is the length needed, not the length stored, so
// compare the two before using the buffer.
w32::UINT SystemCalls::GetSystemDirectoryA(w32::LPSTR buffer, w32::UINT size) {
    return w32::GetSystemDirectoryA(buffer, size);
}

// size works both ways: the buffer's capacity in characters on entry, the name's length without
// terminator on success. A caller that reuses the variable must set it again before the next call.
w32::BOOL SystemCalls::GetComputerNameA(w32::LPSTR buffer, w32::LPDWORD size) {
    return w32::GetComputerNameA(buffer, size);
}

// The window's answer comes back through result; the return value just tells whether the message
// was handled in time, with zero for failure or timeout.
w32::LRESULT SystemCalls::SendMessageTimeoutA(w32::HWND window, w32::UINT message, w32::WPARAM wParam,
                                              w32::LPARAM lParam, w32::UINT flags, w32::UINT timeout,
                                              w32::DWORD_PTR* result) {
    return w32::SendMessageTimeoutA(window, message, wParam, lParam, flags, timeout, result);
}

// A null module asks for the path of the running program. Win32 shows truncation by returning size
// itself, so a result equal to size means the path was cut, not that it fitted.
w32::DWORD SystemCalls::GetModuleFileNameA(w32::HMODULE module, w32::LPSTR fileName, w32::DWORD size) {
    return w32::GetModuleFileNameA(module, fileName, size);
}

w32::DWORD SystemCalls::GetModuleFileNameW(w32::HMODULE module, w32::LPWSTR fileName, w32::DWORD size) {
    return w32::GetModuleFileNameW(module, fileName, size);
}

// Zero is the failure value here, since Win32 returns a character count on success. The target
// buffer is not written, so it must not be read after a zero.
w32::DWORD SystemCalls::QueryDosDeviceW(w32::LPCWSTR, w32::LPWSTR, w32::DWORD) {
    return detail::notimplemented(w32::DWORD{0});
}

w32::DWORD SystemCalls::QueryDosDeviceA(w32::LPCSTR, w32::LPSTR, w32::DWORD) {
    return detail::notimplemented(w32::DWORD{0});
}

void SystemCalls::GetLocalTime(w32::LPSYSTEMTIME time) {
    w32::GetLocalTime(time);
}

w32::BOOL SystemCalls::DeleteTimerQueueTimer(w32::HANDLE, w32::HANDLE, w32::HANDLE) {
    return detail::notimplemented(w32::FALSE);
}

// The handle output is not written. A caller that ignores FALSE would go on with whatever its
// variable held before, and the callback is not registered.
w32::BOOL SystemCalls::CreateTimerQueueTimer(w32::PHANDLE, w32::HANDLE, w32::WAITORTIMERCALLBACK, w32::PVOID,
                                             w32::DWORD, w32::DWORD, w32::ULONG) {
    return detail::notimplemented(w32::FALSE);
}

// Win32 reports failure here as INVALID_HANDLE_VALUE, not null, so a plain null test would take a
// failed call for a usable mailslot.
w32::HANDLE SystemCalls::CreateMailslotA(w32::LPCSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                         w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateMailslotA(name, maxMessageSize, readTimeout, security);
}

w32::HANDLE SystemCalls::CreateMailslotW(w32::LPCWSTR name, w32::DWORD maxMessageSize, w32::DWORD readTimeout,
                                         w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateMailslotW(name, maxMessageSize, readTimeout, security);
}

// The registry slots return the error code itself. Zero is success, the opposite of the BOOL
// slots, so testing the result as a truth value inverts the meaning. disposition tells a newly
// created key from one that already existed.
w32::LONG SystemCalls::RegCreateKeyExA(w32::HKEY key, w32::LPCSTR subKey, w32::DWORD reserved, w32::LPSTR keyClass,
                                       w32::DWORD options, w32::REGSAM desired, w32::LPSECURITY_ATTRIBUTES security,
                                       w32::PHKEY result, w32::LPDWORD disposition) {
    return w32::RegCreateKeyExA(key, subKey, reserved, keyClass, options, desired, security, result, disposition);
}

w32::LONG SystemCalls::RegCreateKeyExW(w32::HKEY key, w32::LPCWSTR subKey, w32::DWORD reserved, w32::LPWSTR keyClass,
                                       w32::DWORD options, w32::REGSAM desired, w32::LPSECURITY_ATTRIBUTES security,
                                       w32::PHKEY result, w32::LPDWORD disposition) {
    return w32::RegCreateKeyExW(key, subKey, reserved, keyClass, options, desired, security, result, disposition);
}

// Opens an existing key and does not create one; RegCreateKeyExA covers that case. A key obtained
// from either must be given back through RegCloseKey.
w32::LONG SystemCalls::RegOpenKeyExA(w32::HKEY key, w32::LPCSTR subKey, w32::DWORD options, w32::REGSAM desired,
                                     w32::PHKEY result) {
    return w32::RegOpenKeyExA(key, subKey, options, desired, result);
}

w32::LONG SystemCalls::RegOpenKeyExW(w32::HKEY key, w32::LPCWSTR subKey, w32::DWORD options, w32::REGSAM desired,
                                     w32::PHKEY result) {
    return w32::RegOpenKeyExW(key, subKey, options, desired, result);
}

w32::LONG SystemCalls::RegCloseKey(w32::HKEY key) {
    return w32::RegCloseKey(key);
}

// dataSize works both ways and counts bytes: the buffer's size on entry, the value's size on
// return. Win32 does not promise that stored string data ends in a null, so readers must allow for
// a missing terminator.
w32::LONG SystemCalls::RegQueryValueExA(w32::HKEY key, w32::LPCSTR valueName, w32::LPDWORD reserved,
                                        w32::LPDWORD type, w32::LPBYTE data, w32::LPDWORD dataSize) {
    return w32::RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}

// The size is in bytes here too, not in wide characters: ten UTF-16 units plus the terminator need
// 22.
w32::LONG SystemCalls::RegQueryValueExW(w32::HKEY key, w32::LPCWSTR valueName, w32::LPDWORD reserved,
                                        w32::LPDWORD type, w32::LPBYTE data, w32::LPDWORD dataSize) {
    return w32::RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}

// For string types dataSize has to include the terminator, so "abc" is written with 4; the wide
// form of the same text takes 8.
w32::LONG SystemCalls::RegSetValueExA(w32::HKEY key, w32::LPCSTR valueName, w32::DWORD reserved, w32::DWORD type,
                                      const w32::BYTE* data, w32::DWORD dataSize) {
    return w32::RegSetValueExA(key, valueName, reserved, type, data, dataSize);
}

w32::LONG SystemCalls::RegSetValueExW(w32::HKEY key, w32::LPCWSTR valueName, w32::DWORD reserved, w32::DWORD type,
                                      const w32::BYTE* data, w32::DWORD dataSize) {
    return w32::RegSetValueExW(key, valueName, reserved, type, data, dataSize);
}

// With asynchronous set the call returns at once and event is signalled on a change; without it
// the call blocks until one happens. One call covers one notification, so a watcher has to call
// again after each signal.
w32::LONG SystemCalls::RegNotifyChangeKeyValue(w32::HKEY key, w32::BOOL watchSubtree, w32::DWORD notifyFilter,
                                               w32::HANDLE event, w32::BOOL asynchronous) {
    return w32::RegNotifyChangeKeyValue(key, watchSubtree, notifyFilter, event, asynchronous);
}

// The result counts the characters copied, without the terminator. When both names are given, a
// result of size - 1 is the sign that the value may have been cut.
w32::DWORD SystemCalls::GetProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR defaultValue,
                                          w32::LPSTR buffer, w32::DWORD size) {
    return w32::GetProfileStringA(section, keyName, defaultValue, buffer, size);
}

w32::DWORD SystemCalls::GetProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName, w32::LPCWSTR defaultValue,
                                          w32::LPWSTR buffer, w32::DWORD size) {
    return w32::GetProfileStringW(section, keyName, defaultValue, buffer, size);
}

// In the Win32 contract a null value deletes the key and a null keyName deletes the whole section,
// so a null passed by accident erases settings instead of storing an empty one.
w32::BOOL SystemCalls::WriteProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR value) {
    return w32::WriteProfileStringA(section, keyName, value);
}

w32::BOOL SystemCalls::WriteProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName, w32::LPCWSTR value) {
    return w32::WriteProfileStringW(section, keyName, value);
}

// A missing key or file yields defaultValue, so the result alone cannot tell an absent entry from
// one that holds the same text as the default.
w32::DWORD SystemCalls::GetPrivateProfileStringA(w32::LPCSTR section, w32::LPCSTR keyName, w32::LPCSTR defaultValue,
                                                 w32::LPSTR buffer, w32::DWORD size, w32::LPCSTR fileName) {
    return w32::GetPrivateProfileStringA(section, keyName, defaultValue, buffer, size, fileName);
}

w32::DWORD SystemCalls::GetPrivateProfileStringW(w32::LPCWSTR section, w32::LPCWSTR keyName,
                                                 w32::LPCWSTR defaultValue, w32::LPWSTR buffer, w32::DWORD size,
                                                 w32::LPCWSTR fileName) {
    return w32::GetPrivateProfileStringW(section, keyName, defaultValue, buffer, size, fileName);
}

// The serial-port slots from here through SetCommState are stubs that use FALSE as their failure
// value and touch none of their arguments.
w32::BOOL SystemCalls::PurgeComm(w32::HANDLE, w32::DWORD) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::SetCommMask(w32::HANDLE, w32::DWORD) {
    return detail::notimplemented(w32::FALSE);
}

// Win32 callers also get FALSE for an overlapped wait that is merely pending. They must check
// GetLastError for ERROR_IO_PENDING before waiting on the event, or they could wait for a signal
// that this stub does not arrange.
w32::BOOL SystemCalls::WaitCommEvent(w32::HANDLE, w32::LPDWORD, w32::LPOVERLAPPED) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::SetCommTimeouts(w32::HANDLE, w32::LPCOMMTIMEOUTS) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::SetupComm(w32::HANDLE, w32::DWORD, w32::DWORD) {
    return detail::notimplemented(w32::FALSE);
}

// The DCB stays unfilled, so the usual sequence of reading the state, changing it and calling
// SetCommState has to stop at FALSE.
w32::BOOL SystemCalls::GetCommState(w32::HANDLE, w32::LPDCB) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::SetCommState(w32::HANDLE, w32::LPDCB) {
    return detail::notimplemented(w32::FALSE);
}

// Null is CreateThread's failure value. The start routine is not run, so whatever the parameter
// points to still belongs to the caller.
w32::HANDLE SystemCalls::CreateThread(w32::LPSECURITY_ATTRIBUTES, w32::SIZE_T, w32::LPTHREAD_START_ROUTINE,
                                      w32::LPVOID, w32::DWORD, w32::LPDWORD) {
    return detail::notimplemented(static_cast<w32::HANDLE>(nullptr));
}

// Failure is null here, unlike CreateFile. If the name already exists, Win32 opens that event and
// ignores manualReset and initialState; ERROR_ALREADY_EXISTS as the last error tells the two cases
// apart.
w32::HANDLE SystemCalls::CreateEventA(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL manualReset,
                                      w32::BOOL initialState, w32::LPCSTR name) {
    return w32::CreateEventA(security, manualReset, initialState, name);
}

w32::HANDLE SystemCalls::CreateEventW(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL manualReset,
                                      w32::BOOL initialState, w32::LPCWSTR name) {
    return w32::CreateEventW(security, manualReset, initialState, name);
}

// Failure is INVALID_HANDLE_VALUE, so test for that and not for null. A handle obtained here is
// released through CloseHandle.
w32::HANDLE SystemCalls::CreateFileA(w32::LPCSTR name, w32::DWORD access, w32::DWORD share,
                                     w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                     w32::DWORD flagsAndAttributes, w32::HANDLE templateFile) {
    return w32::CreateFileA(name, access, share, security, disposition, flagsAndAttributes, templateFile);
}

w32::HANDLE SystemCalls::CreateFileW(w32::LPCWSTR name, w32::DWORD access, w32::DWORD share,
                                     w32::LPSECURITY_ATTRIBUTES security, w32::DWORD disposition,
                                     w32::DWORD flagsAndAttributes, w32::HANDLE templateFile) {
    return w32::CreateFileW(name, access, share, security, disposition, flagsAndAttributes, templateFile);
}

// On a synchronous read, success with zero bytes in read means end of file, so a read loop must
// check the count as well as the BOOL.
w32::BOOL SystemCalls::ReadFile(w32::HANDLE file, w32::LPVOID buffer, w32::DWORD toRead, w32::LPDWORD read,
                                w32::LPOVERLAPPED overlapped) {
    return w32::ReadFile(file, buffer, toRead, read, overlapped);
}

w32::BOOL SystemCalls::WriteFile(w32::HANDLE file, w32::LPCVOID buffer, w32::DWORD toWrite, w32::LPDWORD written,
                                 w32::LPOVERLAPPED overlapped) {
    return w32::WriteFile(file, buffer, toWrite, written, overlapped);
}

// The return value is just the low half of the new position. With distanceHigh given, position
// 0x1FFFFFFFF returns 0xFFFFFFFF, which is also the failure value, so GetLastError has to settle
// which it was.
w32::DWORD SystemCalls::SetFilePointer(w32::HANDLE file, w32::LONG distance, w32::PLONG distanceHigh,
                                       w32::DWORD method) {
    return w32::SetFilePointer(file, distance, distanceHigh, method);
}

// Takes and reports the position in 64 bits and success in the BOOL, so it has no ambiguous result
// as SetFilePointer does.
w32::BOOL SystemCalls::SetFilePointerEx(w32::HANDLE file, w32::LARGE_INTEGER distance,
                                        w32::PLARGE_INTEGER newPosition, w32::DWORD method) {
    return w32::SetFilePointerEx(file, distance, newPosition, method);
}

w32::BOOL SystemCalls::GetFileSizeEx(w32::HANDLE file, w32::PLARGE_INTEGER size) {
    return w32::GetFileSizeEx(file, size);
}

w32::BOOL SystemCalls::GetFileTime(w32::HANDLE file, w32::LPFILETIME creation, w32::LPFILETIME lastAccess,
                                   w32::LPFILETIME lastWrite) {
    return w32::GetFileTime(file, creation, lastAccess, lastWrite);
}

w32::BOOL SystemCalls::DeleteFileA(w32::LPCSTR name) {
    return w32::DeleteFileA(name);
}

w32::BOOL SystemCalls::DeleteFileW(w32::LPCWSTR name) {
    return w32::DeleteFileW(name);
}

// With failIfExists false an existing target is overwritten; true keeps it and makes the call
// fail.
w32::BOOL SystemCalls::CopyFileA(w32::LPCSTR existing, w32::LPCSTR target, w32::BOOL failIfExists) {
    return w32::CopyFileA(existing, target, failIfExists);
}

w32::BOOL SystemCalls::CopyFileW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::BOOL failIfExists) {
    return w32::CopyFileW(existing, target, failIfExists);
}

// Failure is INVALID_FILE_ATTRIBUTES, which has all bits set. Compare with it before testing
// single bits, or a missing file looks like a directory that is also read-only.
w32::DWORD SystemCalls::GetFileAttributesA(w32::LPCSTR name) {
    return w32::GetFileAttributesA(name);
}

w32::DWORD SystemCalls::GetFileAttributesW(w32::LPCWSTR name) {
    return w32::GetFileAttributesW(name);
}

// level decides which structure info must point to. The untyped pointer means the compiler cannot
// catch a mismatch.
w32::BOOL SystemCalls::GetFileAttributesExA(w32::LPCSTR name, w32::GET_FILEEX_INFO_LEVELS level, w32::LPVOID info) {
    return w32::GetFileAttributesExA(name, level, info);
}

w32::BOOL SystemCalls::GetFileAttributesExW(w32::LPCWSTR name, w32::GET_FILEEX_INFO_LEVELS level, w32::LPVOID info) {
    return w32::GetFileAttributesExW(name, level, info);
}

// Creates the last path component and no parents, so a nested path has to be built from the top
// down. ERROR_ALREADY_EXISTS is often acceptable to a caller that just needs the directory.
w32::BOOL SystemCalls::CreateDirectoryA(w32::LPCSTR name, w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateDirectoryA(name, security);
}

w32::BOOL SystemCalls::CreateDirectoryW(w32::LPCWSTR name, w32::LPSECURITY_ATTRIBUTES security) {
    return w32::CreateDirectoryW(name, security);
}

// Cuts or extends the file at the current position, so the pointer has to be moved first on the
// same handle.
w32::BOOL SystemCalls::SetEndOfFile(w32::HANDLE file) {
    return w32::SetEndOfFile(file);
}

// Win32 refuses the move when the target file exists; MoveFileExA with MOVEFILE_REPLACE_EXISTING
// is the form that replaces it.
w32::BOOL SystemCalls::MoveFileA(w32::LPCSTR existing, w32::LPCSTR target) {
    return w32::MoveFileA(existing, target);
}

w32::BOOL SystemCalls::MoveFileW(w32::LPCWSTR existing, w32::LPCWSTR target) {
    return w32::MoveFileW(existing, target);
}

w32::BOOL SystemCalls::MoveFileExA(w32::LPCSTR existing, w32::LPCSTR target, w32::DWORD flags) {
    return w32::MoveFileExA(existing, target, flags);
}

w32::BOOL SystemCalls::MoveFileExW(w32::LPCWSTR existing, w32::LPCWSTR target, w32::DWORD flags) {
    return w32::MoveFileExW(existing, target, flags);
}

// Win32 callers examine the OVERLAPPED pointer after FALSE to tell a failed wait from a failed
// transfer. The stub leaves that pointer as it was, so it should be null before the call.
w32::BOOL SystemCalls::GetQueuedCompletionStatus(w32::HANDLE, w32::LPDWORD, w32::PULONG_PTR, w32::LPOVERLAPPED*,
                                                 w32::DWORD) {
    return detail::notimplemented(w32::FALSE);
}

// The first match is already in data when this returns, so handle it before calling FindNextFileA.
// Failure, including no match, is INVALID_HANDLE_VALUE.
w32::HANDLE SystemCalls::FindFirstFileA(w32::LPCSTR pattern, w32::LPWIN32_FIND_DATAA data) {
    return w32::FindFirstFileA(pattern, data);
}

w32::HANDLE SystemCalls::FindFirstFileW(w32::LPCWSTR pattern, w32::LPWIN32_FIND_DATAW data) {
    return w32::FindFirstFileW(pattern, data);
}

// FALSE is also the normal end of a listing; ERROR_NO_MORE_FILES as the last error separates that
// from a real failure. Either way the handle still needs FindClose.
w32::BOOL SystemCalls::FindNextFileA(w32::HANDLE find, w32::LPWIN32_FIND_DATAA data) {
    return w32::FindNextFileA(find, data);
}

w32::BOOL SystemCalls::FindNextFileW(w32::HANDLE find, w32::LPWIN32_FIND_DATAW data) {
    return w32::FindNextFileW(find, data);
}

w32::BOOL SystemCalls::FindClose(w32::HANDLE find) {
    return w32::FindClose(find);
}

w32::BOOL SystemCalls::PostQueuedCompletionStatus(w32::HANDLE, w32::DWORD, w32::ULONG_PTR, w32::LPOVERLAPPED) {
    return detail::notimplemented(w32::FALSE);
}

// Null is the failure value for this call, although it takes INVALID_HANDLE_VALUE as a valid input
// when a port is created without a file.
w32::HANDLE SystemCalls::CreateIoCompletionPort(w32::HANDLE, w32::HANDLE, w32::ULONG_PTR, w32::DWORD) {
    return detail::notimplemented(static_cast<w32::HANDLE>(nullptr));
}

// Win32 expects replaced to exist already, so the first save of a new file needs a move instead. A
// null backup means that no copy of the old content is kept.
w32::BOOL SystemCalls::ReplaceFileA(w32::LPCSTR replaced, w32::LPCSTR replacement, w32::LPCSTR backup,
                                    w32::DWORD flags, w32::LPVOID exclude, w32::LPVOID reserved) {
    return w32::ReplaceFileA(replaced, replacement, backup, flags, exclude, reserved);
}

w32::BOOL SystemCalls::ReplaceFileW(w32::LPCWSTR replaced, w32::LPCWSTR replacement, w32::LPCWSTR backup,
                                    w32::DWORD flags, w32::LPVOID exclude, w32::LPVOID reserved) {
    return w32::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

// The buffer is not filled and the completion routine is not queued, so a caller must not wait for
// either after FALSE.
w32::BOOL SystemCalls::ReadDirectoryChangesW(w32::HANDLE, w32::LPVOID, w32::DWORD, w32::BOOL, w32::DWORD,
                                             w32::LPDWORD, w32::LPOVERLAPPED, w32::LPOVERLAPPED_COMPLETION_ROUTINE) {
    return detail::notimplemented(w32::FALSE);
}

// The size is split in two halves: 5 GB is 0x140000000, passed as high 1 and low 0x40000000. Both
// zero mean the file's current size. Failure is null, although INVALID_HANDLE_VALUE as file is
// valid and asks for memory not backed by a named file.
w32::HANDLE SystemCalls::CreateFileMappingA(w32::HANDLE file, w32::LPSECURITY_ATTRIBUTES security, w32::DWORD protect,
                                            w32::DWORD maximumSizeHigh, w32::DWORD maximumSizeLow, w32::LPCSTR name) {
    return w32::CreateFileMappingA(file, security, protect, maximumSizeHigh, maximumSizeLow, name);
}

// The offset has to be a multiple of the system's allocation granularity, not just of the page
// size. Zero bytes maps from the offset to the end of the mapping.
w32::LPVOID SystemCalls::MapViewOfFile(w32::HANDLE mapping, w32::DWORD access, w32::DWORD offsetHigh,
                                       w32::DWORD offsetLow, w32::SIZE_T bytes) {
    return w32::MapViewOfFile(mapping, access, offsetHigh, offsetLow, bytes);
}

// Win32 treats the input as UTC and does not adjust it, so a value from GetLocalTime gives a file
// time that is off by the zone offset.
w32::BOOL SystemCalls::SystemTimeToFileTime(const w32::SYSTEMTIME* systemTime, w32::LPFILETIME fileTime) {
    return w32::SystemTimeToFileTime(systemTime, fileTime);
}

w32::BOOL SystemCalls::FileTimeToSystemTime(const w32::FILETIME* fileTime, w32::LPSYSTEMTIME systemTime) {
    return w32::FileTimeToSystemTime(fileTime, systemTime);
}

// The sign gives the order: -1 when first is earlier, 0 when equal, 1 when later.
w32::LONG SystemCalls::CompareFileTime(const w32::FILETIME* first, const w32::FILETIME* second) {
    return w32::CompareFileTime(first, second);
}

// The 32-bit millisecond count wraps after about 49.7 days. Compare times by unsigned subtraction:
// from 0xFFFFFFF0 to 0x10 gives 32, while comparing the raw values would put the later one first.
w32::DWORD SystemCalls::GetTickCount() {
    return w32::GetTickCount();
}

// If the named mutex already exists, initialOwner has no effect and the caller does not own it, so
// ERROR_ALREADY_EXISTS calls for a WaitForSingleObject before entering.
w32::HANDLE SystemCalls::CreateMutexA(w32::LPSECURITY_ATTRIBUTES security, w32::BOOL initialOwner, w32::LPCSTR name) {
    return w32::CreateMutexA(security, initialOwner, name);
}

w32::BOOL SystemCalls::InitializeSecurityDescriptor(w32::PSECURITY_DESCRIPTOR, w32::DWORD) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::SetSecurityDescriptorDacl(w32::PSECURITY_DESCRIPTOR, w32::BOOL, w32::PACL, w32::BOOL) {
    return detail::notimplemented(w32::FALSE);
}

// The result is not a BOOL: WAIT_OBJECT_0 is zero, so success reads as false. WAIT_ABANDONED on a
// mutex also grants ownership, but the data it guards may be half updated.
w32::DWORD SystemCalls::WaitForSingleObject(w32::HANDLE object, w32::DWORD milliseconds) {
    return w32::WaitForSingleObject(object, milliseconds);
}

// Has to come from the owning thread, once for each wait that succeeded, or the mutex stays held.
w32::BOOL SystemCalls::ReleaseMutex(w32::HANDLE mutex) {
    return w32::ReleaseMutex(mutex);
}

// The callback is not registered and the wait handle is not written, so the context remains the
// caller's to free and there is nothing to pass to UnregisterWait.
w32::BOOL SystemCalls::RegisterWaitForSingleObject(w32::PHANDLE, w32::HANDLE, w32::WAITORTIMERCALLBACK, w32::PVOID,
                                                   w32::ULONG, w32::ULONG) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::UnregisterWait(w32::HANDLE) {
    return detail::notimplemented(w32::FALSE);
}

// From here through XcvDataW the port, printer, driver and monitor slots are stubs. They use FALSE
// as the failure value, except AddPrinterA, whose handle result needs null.
w32::BOOL SystemCalls::DeletePortA(w32::LPSTR, w32::HWND, w32::LPSTR) {
    return detail::notimplemented(w32::FALSE);
}

// The needed and returned counts are not written. The usual two-step query should allocate just
// when GetLastError gives ERROR_INSUFFICIENT_BUFFER, or it would size its buffer from an unset
// variable.
w32::BOOL SystemCalls::EnumPrintersA(w32::DWORD, w32::LPSTR, w32::DWORD, w32::LPBYTE, w32::DWORD, w32::LPDWORD,
                                     w32::LPDWORD) {
    return detail::notimplemented(w32::FALSE);
}

w32::HANDLE SystemCalls::AddPrinterA(w32::LPSTR, w32::DWORD, w32::LPBYTE) {
    return detail::notimplemented(static_cast<w32::HANDLE>(nullptr));
}

w32::BOOL SystemCalls::DeletePrinter(w32::HANDLE) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::OpenPrinterA(w32::LPSTR, w32::LPHANDLE, w32::LPPRINTER_DEFAULTSA) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::OpenPrinterW(w32::LPWSTR, w32::LPHANDLE, w32::LPPRINTER_DEFAULTSW) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::ClosePrinter(w32::HANDLE) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::AddPrinterDriverA(w32::LPSTR, w32::DWORD, w32::LPBYTE) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::EnumPrinterDriversA(w32::LPSTR, w32::LPSTR, w32::DWORD, w32::LPBYTE, w32::DWORD, w32::LPDWORD,
                                           w32::LPDWORD) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::DeletePrinterDriverA(w32::LPSTR, w32::LPSTR, w32::LPSTR) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::AddMonitorA(w32::LPSTR, w32::DWORD, w32::LPBYTE) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::DeleteMonitorA(w32::LPSTR, w32::LPSTR, w32::LPSTR) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::EnumMonitorsA(w32::LPSTR, w32::DWORD, w32::LPBYTE, w32::DWORD, w32::LPDWORD, w32::LPDWORD) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::XcvDataW(w32::HANDLE, w32::LPCWSTR, w32::LPBYTE, w32::DWORD, w32::LPBYTE, w32::DWORD,
                                w32::LPDWORD, w32::LPDWORD) {
    return detail::notimplemented(w32::FALSE);
}

// Read it directly after the slot that failed; a further call in between, even one made for
// logging, may replace the code.
w32::DWORD SystemCalls::GetLastError() {
    return w32::GetLastError();
}

w32::BOOL SystemCalls::GetPrinterDriverDirectoryA(w32::LPSTR, w32::LPSTR, w32::DWORD, w32::LPBYTE, w32::DWORD,
                                                  w32::LPDWORD) {
    return detail::notimplemented(w32::FALSE);
}

// The failure value is negative because Win32 uses positive results for the required DEVMODE size
// or the user's choice. A caller that sizes a buffer from the result must check the sign first.
w32::LONG SystemCalls::DocumentPropertiesA(w32::HWND, w32::HANDLE, w32::LPSTR, w32::PDEVMODEA, w32::PDEVMODEA,
                                           w32::DWORD) {
    return detail::notimplemented(w32::LONG{-1});
}

w32::LONG SystemCalls::DocumentPropertiesW(w32::HWND, w32::HANDLE, w32::LPWSTR, w32::PDEVMODEW, w32::PDEVMODEW,
                                           w32::DWORD) {
    return detail::notimplemented(w32::LONG{-1});
}

// Win32 counts references per module, so each successful load needs its own FreeLibrary.
w32::HMODULE SystemCalls::LoadLibraryA(w32::LPCSTR fileName) {
    return w32::LoadLibraryA(fileName);
}

w32::HMODULE SystemCalls::LoadLibraryW(w32::LPCWSTR fileName) {
    return w32::LoadLibraryW(fileName);
}

// file is reserved in Win32 and must be null; flags is what sets this apart from LoadLibraryA.
w32::HMODULE SystemCalls::LoadLibraryExA(w32::LPCSTR fileName, w32::HANDLE file, w32::DWORD flags) {
    return w32::LoadLibraryExA(fileName, file, flags);
}

w32::HMODULE SystemCalls::LoadLibraryExW(w32::LPCWSTR fileName, w32::HANDLE file, w32::DWORD flags) {
    return w32::LoadLibraryExW(fileName, file, flags);
}

w32::BOOL SystemCalls::FreeLibrary(w32::HMODULE module) {
    return w32::FreeLibrary(module);
}

// There is no wide twin because export names are narrow. The address is usable just as long as the
// module stays loaded, so drop it before FreeLibrary.
w32::FARPROC SystemCalls::GetProcAddress(w32::HMODULE module, w32::LPCSTR procName) {
    return w32::GetProcAddress(module, procName);
}

// Takes no reference of its own, so the result must not be passed to FreeLibrary; doing so would
// release a reference that someone else holds.
w32::HMODULE SystemCalls::GetModuleHandleA(w32::LPCSTR moduleName) {
    return w32::GetModuleHandleA(moduleName);
}

w32::BOOL SystemCalls::ShellExecuteExA(w32::LPSHELLEXECUTEINFOA) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::ShellExecuteExW(w32::LPSHELLEXECUTEINFOW) {
    return detail::notimplemented(w32::FALSE);
}

// Win32 signals success with a value above 32, so the failure value has to be 32 or less; 31 also
// gives the reason.
w32::HINSTANCE SystemCalls::FindExecutableA(w32::LPCSTR, w32::LPCSTR, w32::LPSTR) {
    return detail::notimplemented(kNoAssociation);
}

w32::HINSTANCE SystemCalls::FindExecutableW(w32::LPCWSTR, w32::LPCWSTR, w32::LPWSTR) {
    return detail::notimplemented(kNoAssociation);
}

// On success processInformation carries a process and a thread handle, and both have to be closed
// even if the caller needs neither.
w32::BOOL SystemCalls::CreateProcessA(w32::LPCSTR applicationName, w32::LPSTR commandLine,
                                      w32::LPSECURITY_ATTRIBUTES processAttributes,
                                      w32::LPSECURITY_ATTRIBUTES threadAttributes, w32::BOOL inheritHandles,
                                      w32::DWORD creationFlags, w32::LPVOID environment, w32::LPCSTR currentDirectory,
                                      w32::LPSTARTUPINFOA startupInfo, w32::LPPROCESS_INFORMATION processInformation) {
    return w32::CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                               creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

// commandLine is not const because the wide Win32 call may modify it in place, so pass a writable
// buffer and not a string literal.
w32::BOOL SystemCalls::CreateProcessW(w32::LPCWSTR applicationName, w32::LPWSTR commandLine,
                                      w32::LPSECURITY_ATTRIBUTES processAttributes,
                                      w32::LPSECURITY_ATTRIBUTES threadAttributes, w32::BOOL inheritHandles,
                                      w32::DWORD creationFlags, w32::LPVOID environment,
                                      w32::LPCWSTR currentDirectory, w32::LPSTARTUPINFOW startupInfo,
                                      w32::LPPROCESS_INFORMATION processInformation) {
    return w32::CreateProcessW(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                               creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

w32::HANDLE SystemCalls::OpenProcess(w32::DWORD, w32::BOOL, w32::DWORD) {
    return detail::notimplemented(static_cast<w32::HANDLE>(nullptr));
}

// Win32 just starts the termination. Wait on the process handle before relying on its files being
// released.
w32::BOOL SystemCalls::TerminateProcess(w32::HANDLE process, w32::UINT exitCode) {
    return w32::TerminateProcess(process, exitCode);
}

// Zero would mean that the process is ready for input, so the stub has to use WAIT_FAILED instead.
w32::DWORD SystemCalls::WaitForInputIdle(w32::HANDLE, w32::DWORD) {
    return detail::notimplemented(w32::WAIT_FAILED);
}

// A snapshot fails with INVALID_HANDLE_VALUE, unlike OpenProcess above, which uses null.
w32::HANDLE SystemCalls::CreateToolhelp32Snapshot(w32::DWORD, w32::DWORD) {
    return detail::notimplemented(w32::INVALID_HANDLE_VALUE);
}

w32::BOOL SystemCalls::Process32First(w32::HANDLE, w32::LPPROCESSENTRY32) {
    return detail::notimplemented(w32::FALSE);
}

w32::BOOL SystemCalls::Process32Next(w32::HANDLE, w32::LPPROCESSENTRY32) {
    return detail::notimplemented(w32::FALSE);
}

void SystemCalls::Sleep(w32::DWORD milliseconds) {
    w32::Sleep(milliseconds);
}

// This call returns an error code, not a BOOL. Zero would read as ERROR_SUCCESS, so the code for
// an unsupported call is used as the result.
w32::DWORD SystemCalls::SetNamedSecurityInfoA(w32::LPSTR, w32::SE_OBJECT_TYPE, w32::SECURITY_INFORMATION, w32::PSID,
                                              w32::PSID, w32::PACL, w32::PACL) {
    return detail::notimplemented(w32::ERROR_CALL_NOT_IMPLEMENTED);
}

w32::DWORD SystemCalls::SetNamedSecurityInfoW(w32::LPWSTR, w32::SE_OBJECT_TYPE, w32::SECURITY_INFORMATION, w32::PSID,
                                              w32::PSID, w32::PACL, w32::PACL) {
    return detail::notimplemented(w32::ERROR_CALL_NOT_IMPLEMENTED);
}

w32::BOOL SystemCalls::OpenProcessToken(w32::HANDLE, w32::DWORD, w32::PHANDLE) {
    return detail::notimplemented(w32::FALSE);
}

// The required length is not written, so a size query followed by an allocation has to check the
// last error first.
w32::BOOL SystemCalls::GetTokenInformation(w32::HANDLE, w32::TOKEN_INFORMATION_CLASS, w32::LPVOID, w32::DWORD,
                                           w32::PDWORD) {
    return detail::notimplemented(w32::FALSE);
}

// Null means not found. It ends the usual chain of find, load and lock at the first step, and the
// later stubs use null as well.
w32::HRSRC SystemCalls::FindResourceExA(w32::HMODULE, w32::LPCSTR, w32::LPCSTR, w32::WORD) {
    return detail::notimplemented(static_cast<w32::HRSRC>(nullptr));
}

w32::HRSRC SystemCalls::FindResourceExW(w32::HMODULE, w32::LPCWSTR, w32::LPCWSTR, w32::WORD) {
    return detail::notimplemented(static_cast<w32::HRSRC>(nullptr));
}

w32::HGLOBAL SystemCalls::LoadResource(w32::HMODULE, w32::HRSRC) {
    return detail::notimplemented(static_cast<w32::HGLOBAL>(nullptr));
}

w32::LPVOID SystemCalls::LockResource(w32::HGLOBAL) {
    return detail::notimplemented(static_cast<w32::LPVOID>(nullptr));
}

w32::BOOL SystemCalls::FreeResource(w32::HGLOBAL) {
    return detail::notimplemented(w32::FALSE);
}

// Zero means no string was loaded. The buffer is not even terminated, so it must not be printed
// afterwards.
int SystemCalls::LoadStringA(w32::HINSTANCE, w32::UINT, w32::LPSTR, int) {
    return detail::notimplemented(0);
}

int SystemCalls::LoadStringW(w32::HINSTANCE, w32::UINT, w32::LPWSTR, int) {
    return detail::notimplemented(0);
}

// With wideLength -1 the input's terminator is converted and counted; with an explicit length that
// excludes it, the output has no terminator. narrowSize 0 asks for the size needed and writes
// nothing. Win32 wants defaultChar and usedDefault null for UTF-8.
int SystemCalls::WideCharToMultiByte(w32::UINT codePage, w32::DWORD flags, w32::LPCWSTR wide, int wideLength,
                                     w32::LPSTR narrow, int narrowSize, w32::LPCSTR defaultChar,
                                     w32::LPBOOL usedDefault) {
    return w32::WideCharToMultiByte(codePage, flags, wide, wideLength, narrow, narrowSize, defaultChar, usedDefault);
}
namespace ulvhlps {

// The one shared instance is built on the first call, which C++11 makes thread-safe. Callers
// borrow the pointer and must not delete it.
SystemCalls* getsystemcalls() {
    static SystemCalls calls;
    return &calls;
}

}  // namespace ulvhlps
