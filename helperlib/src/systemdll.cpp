// The default module calls: each slot forwards to the platform call.
#include "ulvhlps/systemdll.h"

#include "notimplemented.h"
#include "w32/module.h"

w32::DWORD CSystemDLL::GetModuleFileNameW(w32::HMODULE module, w32::LPWSTR fileName, w32::DWORD size) {
    return w32::GetModuleFileNameW(module, fileName, size);
}

// Adds no reference, unlike LoadLibraryW, so do not balance it with FreeLibrary.
w32::HMODULE CSystemDLL::GetModuleHandleW(w32::LPCWSTR moduleName) {
    return w32::GetModuleHandleW(moduleName);
}

w32::HMODULE CSystemDLL::LoadLibraryW(w32::LPCWSTR fileName) {
    return w32::LoadLibraryW(fileName);
}

w32::HMODULE CSystemDLL::LoadLibraryExW(w32::LPCWSTR fileName, w32::HANDLE file, w32::DWORD flags) {
    return w32::LoadLibraryExW(fileName, file, flags);
}

w32::FARPROC CSystemDLL::GetProcAddress(w32::HMODULE module, w32::LPCSTR procName) {
    return w32::GetProcAddress(module, procName);
}

w32::BOOL CSystemDLL::FreeLibrary(w32::HMODULE module) {
    return w32::FreeLibrary(module);
}

// The Win32 call does not return. This stub neither releases the module nor ends the thread
// itself, so callers need valid code after it.
void CSystemDLL::FreeLibraryAndExitThread(w32::HMODULE, w32::DWORD) {
    ulvhlps::detail::notimplemented();
}

// Zero is the failure value; the buffer is not written, so test the result before reading it.
w32::DWORD CSystemDLL::GetDllDirectoryW(w32::DWORD, w32::LPWSTR) {
    return ulvhlps::detail::notimplemented(w32::DWORD{0});
}

// The search path is not changed, so loads after FALSE must not count on the directory.
w32::BOOL CSystemDLL::SetDllDirectoryW(w32::LPCWSTR) {
    return ulvhlps::detail::notimplemented(w32::FALSE);
}
