// The default registry calls and the choice between them and a replacement
// registered in the provider table.
#include "ulvhlps/registry.h"
#include "w32/providers.h"
#include "w32/registry.h"

namespace ulvhlps {

using namespace w32;

// The w32:: prefix is essential in these forwarding methods: inside the class the bare name means
// the method itself, and the call would recurse without end.
LONG CSystemRegistry::RegCreateKeyExW(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR keyclass, DWORD options,
                                      REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                      LPDWORD disposition) {
    return w32::RegCreateKeyExW(key, subkey, reserved, keyclass, options, access, security, result, disposition);
}

LONG CSystemRegistry::RegCloseKey(HKEY key) { return w32::RegCloseKey(key); }

LONG CSystemRegistry::RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result) {
    return w32::RegOpenKeyExW(key, subkey, options, access, result);
}

LONG CSystemRegistry::RegQueryValueW(HKEY key, LPCWSTR subkey, LPWSTR data, PLONG size) {
    return w32::RegQueryValueW(key, subkey, data, size);
}

// size is in bytes and works both ways: the room in data on entry, the length of the value on
// return.
LONG CSystemRegistry::RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                       LPDWORD size) {
    return w32::RegQueryValueExW(key, name, reserved, type, data, size);
}

LONG CSystemRegistry::RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                     DWORD size) {
    return w32::RegSetValueExW(key, name, reserved, type, data, size);
}

// namesize counts characters and includes the terminator on entry but not on return, so callers
// must set it again before each call.
LONG CSystemRegistry::RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD namesize, LPDWORD reserved,
                                    LPWSTR keyclass, LPDWORD classsize, FILETIME* lastwrite) {
    return w32::RegEnumKeyExW(key, index, name, namesize, reserved, keyclass, classsize, lastwrite);
}

LONG CSystemRegistry::RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD namesize, LPDWORD reserved,
                                    LPDWORD type, LPBYTE data, LPDWORD size) {
    return w32::RegEnumValueW(key, index, name, namesize, reserved, type, data, size);
}

LONG CSystemRegistry::RegDeleteKeyW(HKEY key, LPCWSTR subkey) { return w32::RegDeleteKeyW(key, subkey); }

// view selects the 32-bit or 64-bit view of the registry that the key is deleted from.
LONG CSystemRegistry::RegDeleteKeyExW(HKEY key, LPCWSTR subkey, REGSAM view, DWORD reserved) {
    return w32::RegDeleteKeyExW(key, subkey, view, reserved);
}

// The handle in result belongs to the caller, and registry_c keeps it in remote_ until close.
LONG CSystemRegistry::RegConnectRegistryW(LPCWSTR computer, HKEY root, PHKEY result) {
    return w32::RegConnectRegistryW(computer, root, result);
}

// The interface offers only the two counts that deletetreebelow needs. A null pointer tells the
// system call that a detail is not wanted.
LONG CSystemRegistry::RegQueryInfoKeyW(HKEY key, LPDWORD subkeys, LPDWORD values) {
    return w32::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, values, nullptr,
                                 nullptr, nullptr, nullptr);
}

LONG CSystemRegistry::RegDeleteValueW(HKEY key, LPCWSTR name) { return w32::RegDeleteValueW(key, name); }

// The choice is made anew on each call. A replacement set while a registry_c has a key open would
// be asked to close a handle it did not open, so register it before any key is opened.
ISystemRegistry& systemregistry() {
    // The default object has no data: one for the whole process will do. It
    // is never destroyed, so registry_c objects of static lifetime can still
    // close their keys at exit.
    static CSystemRegistry* fallback = new CSystemRegistry;
    // The table holds a void pointer, so what is registered must have been an ISystemRegistry
    // pointer when it was stored, or this cast gives a wrong address.
    if (void* replacement = providers::get(kRegistryProviderSlot)) return *static_cast<ISystemRegistry*>(replacement);
    return *fallback;
}

}  // namespace ulvhlps
