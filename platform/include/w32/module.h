// Modules: ELF shared objects loaded at run time, looked up and named.
//
// Every load is by absolute path with dlopen(RTLD_NOW | RTLD_LOCAL). A
// relative or bare name is taken relative to the program folder
// (w32::folders::programFolder()), never through the library search path or
// the current folder. Names are used literally (no ".dll" -> ".so" change).
//
// An HMODULE is the loader's handle of the object; the same module always
// gives the same value (LoadLibrary, GetModuleHandle, moduleFromAddress).
// GetModuleHandle(nullptr) is the program; freeing it is harmless. A handle
// stays valid while the module is loaded; calls with any other value fail
// with ERROR_MOD_NOT_FOUND.
//
// Exports are found by name only: ordinals do not exist here.
#pragma once

#include "w32/types.h"

namespace w32 {

// LoadLibraryEx flags. They are accepted and do not change the load: data
// and resource loads map the module like any other.
inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;

// Loads a module (or counts one more load of a loaded one). Errors:
// ERROR_MOD_NOT_FOUND (126) for a missing file or a missing dependency,
// ERROR_PROC_NOT_FOUND (127) for an unresolved symbol, ERROR_ACCESS_DENIED
// for an unreadable file, a folder, or a module that a user other than the
// caller and root may change (the file, or a folder or link on its way:
// folders::othersCannotChange), ERROR_BAD_EXE_FORMAT (193) for a file that
// is not a loadable module (not ELF, another machine, an executable; a FIFO,
// a device or a socket, refused at once without opening it).
ULV_API HMODULE LoadLibraryA(LPCSTR fileName);
ULV_API HMODULE LoadLibraryW(LPCWSTR fileName);
// hFile must be null.
ULV_API HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE hFile, DWORD flags);
ULV_API HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE hFile, DWORD flags);

// Undoes one load; the module is unloaded after its last one.
ULV_API BOOL FreeLibrary(HMODULE module);

// An exported function or variable by name (null module: the program and
// the libraries it was linked with). A name pointer below 0x10000 (an
// ordinal on Windows) and a missing name give null with ERROR_PROC_NOT_FOUND.
ULV_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// The handle of a loaded module, without counting a load: null gives the
// program; a name with '/' is compared with the module's full path, any
// other name with its base name, without regard to case. Null with
// ERROR_MOD_NOT_FOUND when no loaded module matches.
ULV_API HMODULE GetModuleHandleA(LPCSTR moduleName);
ULV_API HMODULE GetModuleHandleW(LPCWSTR moduleName);

// The full path of a module (null: the program, from /proc/self/exe). The
// length without terminator; when the path does not fit it is cut to
// size - 1 characters (never inside a character), terminated, and the result
// is `size` with ERROR_INSUFFICIENT_BUFFER (the Windows XP+ rule). 0 with
// ERROR_MOD_NOT_FOUND for an unknown handle.
ULV_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
ULV_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// The module that contains an address (code or data), for a module to find
// its own handle: moduleFromAddress(reinterpret_cast<const void*>(&someFunction)).
// Null with ERROR_MOD_NOT_FOUND when no module contains it. No load is counted.
ULV_API HMODULE moduleFromAddress(const void* address);

}  // namespace w32
