// A service's description, kept in the registry under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\<name>" as the value "Description"
// (REG_SZ). Part of ulvhlps::hlp_c.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_service {
    // The description cut to the buffer (size in characters). 0 for null
    // arguments, a zero size, a missing key or value (the registry's error
    // stays in the last error).
    static int getservicedescription(const char* service, char* buffer, w32::DWORD size);
    static int getservicedescriptionw(const w32::WCHAR* service, w32::WCHAR* buffer, w32::DWORD size);
    // Writes the description, creating the key when missing. 0 for null
    // arguments or when the registry refuses (ERROR_ACCESS_DENIED for a
    // machine hive the caller cannot write).
    static int setservicedescription(const char* service, const char* text);
    static int setservicedescriptionw(const w32::WCHAR* service, const w32::WCHAR* text);
};

}  // namespace ulvhlps
