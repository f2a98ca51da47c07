// The machine, the user, the Windows version, the environment and the
// system folders.
//
// Sizes are in characters (W forms) or bytes of ANSI text (A forms).
#pragma once

#include "w32/types.h"

namespace w32 {

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;

// The computer name: the first label of the host name, upper-cased as the
// NetBIOS name is on Windows (ASCII letters only). It is not cut to
// MAX_COMPUTERNAME_LENGTH, so that peers can still resolve it. On success
// *size is the length without terminator. A buffer too small (or null) gives
// FALSE, ERROR_BUFFER_OVERFLOW and *size = the size needed with terminator.
ULV_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
ULV_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// The logon name of the effective user, from the passwd database. On success
// *size is the length WITH the terminator. A buffer too small gives FALSE,
// ERROR_INSUFFICIENT_BUFFER and *size = the size needed; a user without a
// passwd entry gives FALSE and ERROR_NOT_FOUND.
ULV_API BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
ULV_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// Windows version records.
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// A fixed answer: Windows 7 SP1 (major 6, minor 1, build 7601, platform 2,
// "Service Pack 1"; the EX form adds service pack 1.0 and a workstation
// product type), so that the system's "6.1 or later" checks take their
// modern path. dwOSVersionInfoSize must be the size of the plain or the EX
// record (cast to the plain one, as on Windows); otherwise FALSE with
// ERROR_INSUFFICIENT_BUFFER.
ULV_API BOOL GetVersionExA(OSVERSIONINFOA* info);
ULV_API BOOL GetVersionExW(OSVERSIONINFOW* info);

// The process environment. Names are matched exactly first, then without
// regard to case (Windows names have no case).
// Get: the length without terminator when the value fits; when it does not
// (or the buffer is null) the size needed WITH terminator, nothing written;
// 0 with ERROR_ENVVAR_NOT_FOUND for a missing name. An existing empty value
// gives 0 with the last error cleared, so callers can tell the two apart.
ULV_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
ULV_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// Set: a null value removes the name. Names that are empty or hold '='
// give FALSE with ERROR_INVALID_PARAMETER.
ULV_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
ULV_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each %NAME% by the variable's value; an unknown name (and a lone
// '%') stays as it stands, percent signs included. Returns the size of the
// result WITH terminator; the result is written only when it fits in `size`.
ULV_API DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size);
ULV_API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size);

// Both are the Windows folder, w32::folders::windowsFolder() ($ULV_ROOT/etc/ulv):
// the suite keeps no separate system folder. The length without terminator,
// or, when the buffer is too small, the size needed with terminator.
ULV_API UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
ULV_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
ULV_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
ULV_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);

}  // namespace w32
