// The installer calls that the set-up helpers' custom actions make, on the
// one installer session of the process that hosts them (bxsetuphost): its
// property set and its installer log.
//
// Contract of the C forms (the Windows Installer's rules):
// - MsiGetPropertyA/W: *size is the buffer's size in characters; on success
//   the value is copied with its terminator and *size becomes its length.
//   A buffer that is too small (or null) gives ERROR_MORE_DATA with *size
//   the length needed, the buffer holding as much as fits, terminated. A
//   property that is not set reads as "".
// - MsiSetPropertyW: a null or empty value removes the property.
// - MsiProcessMessage: an INSTALLMESSAGE_INFO record is written to the log
//   (field 0); any other type is accepted and dropped. Returns 1, -1 for a
//   bad handle.
// - Handles: the session handle is ulvmsi::session(); records are handles of
//   their own, freed by MsiCloseHandle. Bad handles give
//   ERROR_INVALID_HANDLE, null names ERROR_INVALID_PARAMETER.
// - One session per process; the calls are safe from any thread.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "w32/types.h"

#define ULVMSI_API __attribute__((visibility("default")))

using MSIHANDLE = w32::DWORD;

inline constexpr int INSTALLMESSAGE_INFO = 0x04000000;

extern "C" {
ULVMSI_API w32::UINT MsiCloseHandle(MSIHANDLE handle);
ULVMSI_API MSIHANDLE MsiCreateRecord(w32::UINT fields);
ULVMSI_API w32::UINT MsiGetPropertyA(MSIHANDLE session, const char* name, char* value, w32::DWORD* size);
ULVMSI_API w32::UINT MsiGetPropertyW(MSIHANDLE session, const w32::WCHAR* name, w32::WCHAR* value,
                                     w32::DWORD* size);
ULVMSI_API int MsiProcessMessage(MSIHANDLE session, int type, MSIHANDLE record);
ULVMSI_API w32::UINT MsiRecordSetStringA(MSIHANDLE record, w32::UINT field, const char* value);
ULVMSI_API w32::UINT MsiSetPropertyW(MSIHANDLE session, const w32::WCHAR* name, const w32::WCHAR* value);
}

namespace ulvmsi {

// The host's side of the session.
// The session's handle (always the same, valid for the process's life).
ULVMSI_API MSIHANDLE session();
// Properties as UTF-8 texts by name (names are compared with case, as the
// installer does).
ULVMSI_API void setproperty(const std::string& name, const std::string& value);
ULVMSI_API std::map<std::string, std::string> properties();
ULVMSI_API void clearproperties();
// Where INFO records go (UTF-8 text, one call per record); none: dropped.
ULVMSI_API void setlog(std::function<void(const std::string&)> sink);

}  // namespace ulvmsi
