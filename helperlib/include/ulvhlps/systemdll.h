// ISystemDLL: the module calls that a host may replace for every module of
// its process (see ulvhlps/providers.h). CSystemDLL, the default, forwards
// each slot to the platform call of the same name with the same arguments
// and result.
//
// Not offered, because modules are loaded by absolute path here (there is no
// DLL search folder) and the platform has no call that ends a thread: these
// slots report failure (nothing done; 0; FALSE) with the last error
// ERROR_CALL_NOT_IMPLEMENTED:
//   6 FreeLibraryAndExitThread, 7 GetDllDirectoryW, 8 SetDllDirectoryW.
#pragma once

#include "w32/types.h"

class ISystemDLL {
public:
    virtual w32::DWORD GetModuleFileNameW(w32::HMODULE module, w32::LPWSTR fileName, w32::DWORD size) = 0;
    virtual w32::HMODULE GetModuleHandleW(w32::LPCWSTR moduleName) = 0;
    virtual w32::HMODULE LoadLibraryW(w32::LPCWSTR fileName) = 0;
    virtual w32::HMODULE LoadLibraryExW(w32::LPCWSTR fileName, w32::HANDLE file, w32::DWORD flags) = 0;
    virtual w32::FARPROC GetProcAddress(w32::HMODULE module, w32::LPCSTR procName) = 0;
    virtual w32::BOOL FreeLibrary(w32::HMODULE module) = 0;
    virtual void FreeLibraryAndExitThread(w32::HMODULE module, w32::DWORD exitCode) = 0;
    virtual w32::DWORD GetDllDirectoryW(w32::DWORD size, w32::LPWSTR buffer) = 0;
    virtual w32::BOOL SetDllDirectoryW(w32::LPCWSTR path) = 0;

protected:
    ~ISystemDLL() = default;
};

class CSystemDLL : public ISystemDLL {
public:
    virtual w32::DWORD GetModuleFileNameW(w32::HMODULE module, w32::LPWSTR fileName, w32::DWORD size) override;
    virtual w32::HMODULE GetModuleHandleW(w32::LPCWSTR moduleName) override;
    virtual w32::HMODULE LoadLibraryW(w32::LPCWSTR fileName) override;
    virtual w32::HMODULE LoadLibraryExW(w32::LPCWSTR fileName, w32::HANDLE file, w32::DWORD flags) override;
    virtual w32::FARPROC GetProcAddress(w32::HMODULE module, w32::LPCSTR procName) override;
    virtual w32::BOOL FreeLibrary(w32::HMODULE module) override;
    virtual void FreeLibraryAndExitThread(w32::HMODULE module, w32::DWORD exitCode) override;
    virtual w32::DWORD GetDllDirectoryW(w32::DWORD size, w32::LPWSTR buffer) override;
    virtual w32::BOOL SetDllDirectoryW(w32::LPCWSTR path) override;
};

namespace ulvhlps {
using ::CSystemDLL;
using ::ISystemDLL;
}  // namespace ulvhlps
