// Registry keys: ulvhlps::registry_c, the helper library's handle on one key
// below a predefined root of this computer or of a named one, and the
// replaceable registry calls it makes (ISystemRegistry, whose default
// CSystemRegistry forwards to the w32 registry).
//
// Replacing the registry calls: a component of the process stores the
// address of its ISystemRegistry object (as ISystemRegistry*, converted to
// void*) in slot kRegistryProviderSlot of the provider table
// (w32/providers.h); every registry_c operation looks the slot up at the time
// of its call and uses CSystemRegistry while it is empty. The object must
// stay alive and usable from every thread while its address stands there.
//
// registry_c contract:
// - Every operation comes as a wide (UTF-16) and a narrow (ANSI) overload;
//   the narrow one converts its text to UTF-16, does what the wide one does
//   and converts text results back, cut to the buffer's size in bytes.
// - Results 1 for success, 0 for failure (close: the result of closing the
//   key). Null names or buffers, sizes of 0 or less and unknown access modes
//   fail at once without touching the registry. Nothing is thrown or logged
//   and the thread's last error is not set; the system's error code is not
//   kept.
// - One key at a time: open fails while a key is open (that key stays open
//   and usable); deletekey and deletetree fail while one is open and always
//   act below the local root.
// - Reads do not check the stored type: getstring gives any value's bytes as
//   terminated text (the value with a terminator must fit size characters),
//   getdword the bytes of any value of at most 4 bytes (a shorter one leaves
//   the variable's other bytes as they were), getbinary any value that fits.
//   After a failed read the buffer's content is not defined, except that a
//   missing value leaves it unchanged.
// - One enumeration index serves all seven enumerations; only reset sets it
//   back to 0 (open and close leave it). enumkey and enumvalue return the
//   next name that fits the buffer, passing over names that do not; the
//   typed enumerations return the next value of their kind whose name fits
//   and (when a data buffer is given) whose data reads into it.
// - One object is used by one thread at a time.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

// The registry calls that a host may replace. Each has the arguments and the
// result of the Windows function of its name, except RegQueryInfoKeyW, which
// asks only the numbers of subkeys and values. Callers never delete an object
// through this interface.
class ISystemRegistry {
public:
    virtual w32::LONG RegCreateKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::DWORD reserved, w32::LPWSTR keyclass,
                                      w32::DWORD options, w32::REGSAM access, w32::LPSECURITY_ATTRIBUTES security,
                                      w32::PHKEY result, w32::LPDWORD disposition) = 0;
    virtual w32::LONG RegCloseKey(w32::HKEY key) = 0;
    virtual w32::LONG RegOpenKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::DWORD options, w32::REGSAM access,
                                    w32::PHKEY result) = 0;
    virtual w32::LONG RegQueryValueW(w32::HKEY key, w32::LPCWSTR subkey, w32::LPWSTR data, w32::PLONG size) = 0;
    virtual w32::LONG RegQueryValueExW(w32::HKEY key, w32::LPCWSTR name, w32::LPDWORD reserved, w32::LPDWORD type,
                                       w32::LPBYTE data, w32::LPDWORD size) = 0;
    virtual w32::LONG RegSetValueExW(w32::HKEY key, w32::LPCWSTR name, w32::DWORD reserved, w32::DWORD type,
                                     const w32::BYTE* data, w32::DWORD size) = 0;
    virtual w32::LONG RegEnumKeyExW(w32::HKEY key, w32::DWORD index, w32::LPWSTR name, w32::LPDWORD namesize,
                                    w32::LPDWORD reserved, w32::LPWSTR keyclass, w32::LPDWORD classsize,
                                    w32::FILETIME* lastwrite) = 0;
    virtual w32::LONG RegEnumValueW(w32::HKEY key, w32::DWORD index, w32::LPWSTR name, w32::LPDWORD namesize,
                                    w32::LPDWORD reserved, w32::LPDWORD type, w32::LPBYTE data,
                                    w32::LPDWORD size) = 0;
    virtual w32::LONG RegDeleteKeyW(w32::HKEY key, w32::LPCWSTR subkey) = 0;
    virtual w32::LONG RegDeleteKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::REGSAM view,
                                      w32::DWORD reserved) = 0;
    virtual w32::LONG RegConnectRegistryW(w32::LPCWSTR computer, w32::HKEY root, w32::PHKEY result) = 0;
    virtual w32::LONG RegQueryInfoKeyW(w32::HKEY key, w32::LPDWORD subkeys, w32::LPDWORD values) = 0;
    virtual w32::LONG RegDeleteValueW(w32::HKEY key, w32::LPCWSTR name) = 0;

protected:
    ~ISystemRegistry() = default;
};

// The default registry calls: each forwards to the w32 function of its name.
class CSystemRegistry : public ISystemRegistry {
public:
    w32::LONG RegCreateKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::DWORD reserved, w32::LPWSTR keyclass,
                              w32::DWORD options, w32::REGSAM access, w32::LPSECURITY_ATTRIBUTES security,
                              w32::PHKEY result, w32::LPDWORD disposition) override;
    w32::LONG RegCloseKey(w32::HKEY key) override;
    w32::LONG RegOpenKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::DWORD options, w32::REGSAM access,
                            w32::PHKEY result) override;
    w32::LONG RegQueryValueW(w32::HKEY key, w32::LPCWSTR subkey, w32::LPWSTR data, w32::PLONG size) override;
    w32::LONG RegQueryValueExW(w32::HKEY key, w32::LPCWSTR name, w32::LPDWORD reserved, w32::LPDWORD type,
                               w32::LPBYTE data, w32::LPDWORD size) override;
    w32::LONG RegSetValueExW(w32::HKEY key, w32::LPCWSTR name, w32::DWORD reserved, w32::DWORD type,
                             const w32::BYTE* data, w32::DWORD size) override;
    w32::LONG RegEnumKeyExW(w32::HKEY key, w32::DWORD index, w32::LPWSTR name, w32::LPDWORD namesize,
                            w32::LPDWORD reserved, w32::LPWSTR keyclass, w32::LPDWORD classsize,
                            w32::FILETIME* lastwrite) override;
    w32::LONG RegEnumValueW(w32::HKEY key, w32::DWORD index, w32::LPWSTR name, w32::LPDWORD namesize,
                            w32::LPDWORD reserved, w32::LPDWORD type, w32::LPBYTE data, w32::LPDWORD size) override;
    w32::LONG RegDeleteKeyW(w32::HKEY key, w32::LPCWSTR subkey) override;
    w32::LONG RegDeleteKeyExW(w32::HKEY key, w32::LPCWSTR subkey, w32::REGSAM view, w32::DWORD reserved) override;
    w32::LONG RegConnectRegistryW(w32::LPCWSTR computer, w32::HKEY root, w32::PHKEY result) override;
    w32::LONG RegQueryInfoKeyW(w32::HKEY key, w32::LPDWORD subkeys, w32::LPDWORD values) override;
    w32::LONG RegDeleteValueW(w32::HKEY key, w32::LPCWSTR name) override;
    virtual ~CSystemRegistry() = default;
};

// The provider-table slot of a replacement ISystemRegistry.
inline constexpr int kRegistryProviderSlot = 1;
// The replacement in the provider table, or the library's CSystemRegistry.
ISystemRegistry& systemregistry();

class registry_c {
public:
    // Roots by index.
    static constexpr w32::DWORD classesroot = 0;
    static constexpr w32::DWORD currentconfig = 1;
    static constexpr w32::DWORD currentuser = 2;
    static constexpr w32::DWORD localmachine = 3;
    static constexpr w32::DWORD users = 4;
    static constexpr w32::DWORD performancedata = 5;
    static constexpr w32::DWORD dynamicdata = 6;

    // Access modes of open: 0 read (the key must exist); 1 write, 2 read and
    // write (KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY), 3 all access,
    // each creating a missing key.
    static constexpr int readaccess = 0;
    static constexpr int writeaccess = 1;
    static constexpr int readwriteaccess = 2;
    static constexpr int allaccess = 3;

    registry_c();                             // HKEY_LOCAL_MACHINE
    explicit registry_c(w32::DWORD root);     // any other index: every open fails
    virtual ~registry_c();                    // closes
    registry_c(const registry_c&) = delete;
    registry_c& operator=(const registry_c&) = delete;

    // Sets the enumeration index to 0.
    virtual void reset();
    // Closes the remote root (if connected), then the key (if open); the
    // result of closing the key, 0 when none was open.
    virtual w32::LONG close();
    // Opens (or creates, per access) subkey below the root of this computer
    // (computer null) or of the named one ("\\name", "name", "name\" and
    // blanks around it are one name).
    virtual int open(const w32::WCHAR* subkey, int access, const w32::WCHAR* computer = nullptr);
    virtual int open(const char* subkey, int access, const char* computer = nullptr);
    // Deletes subkey below the local root when it has no subkeys.
    virtual int deletekey(const w32::WCHAR* subkey);
    virtual int deletekey(const char* subkey);
    // Deletes a non-empty subkey below the local root with everything below
    // it; a failure inside leaves the tree partly deleted and gives 0.
    virtual int deletetree(const w32::WCHAR* subkey);
    virtual int deletetree(const char* subkey);
    // Reads of the open key's values.
    virtual int getstring(const w32::WCHAR* name, w32::WCHAR* buffer, int size);
    virtual int getstring(const char* name, char* buffer, int size);
    virtual int getdword(const w32::WCHAR* name, w32::DWORD* value);
    virtual int getdword(const char* name, w32::DWORD* value);
    virtual int getbinary(const w32::WCHAR* name, void* buffer, int size);
    virtual int getbinary(const char* name, void* buffer, int size);
    // Writes: text with its terminator as REG_EXPAND_SZ (expand non-zero) or
    // REG_SZ; REG_DWORD; REG_BINARY of size (> 0) bytes.
    virtual int setstring(const w32::WCHAR* name, const w32::WCHAR* text, int expand);
    virtual int setstring(const char* name, const char* text, int expand);
    virtual int setdword(const w32::WCHAR* name, w32::DWORD value);
    virtual int setdword(const char* name, w32::DWORD value);
    virtual int setbinary(const w32::WCHAR* name, const void* data, int size);
    virtual int setbinary(const char* name, const void* data, int size);
    virtual int deletevalue(const w32::WCHAR* name);
    virtual int deletevalue(const char* name);
    // Enumerations at the shared index; 0 at the end.
    virtual int enumkey(w32::WCHAR* buffer, int size);
    virtual int enumkey(char* buffer, int size);
    virtual int enumvalue(w32::WCHAR* buffer, int size);
    virtual int enumvalue(char* buffer, int size);
    // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ; data (optional) read by getstring.
    virtual int enumstringvalue(w32::WCHAR* name, int namesize, w32::WCHAR* data, int datasize);
    virtual int enumstringvalue(char* name, int namesize, char* data, int datasize);
    // REG_DWORD, REG_DWORD_BIG_ENDIAN; value (optional) read by getdword.
    virtual int enumdwordvalue(w32::WCHAR* name, int namesize, w32::DWORD* value);
    virtual int enumdwordvalue(char* name, int namesize, w32::DWORD* value);
    // REG_BINARY; data (optional) read by getbinary.
    virtual int enumbinaryvalue(w32::WCHAR* name, int namesize, void* data, int datasize);
    virtual int enumbinaryvalue(char* name, int namesize, void* data, int datasize);

private:
    // The walk behind the enumerations (registry_walk.h).
    template <class Accept>
    int walk(bool keys, int namesize, Accept accept);
    // getstring by a wide name into an ANSI buffer.
    int getstringansi(const w32::WCHAR* name, char* buffer, int size);
    w32::HKEY roothandle() const;

    w32::DWORD root_;
    w32::HKEY key_ = nullptr;
    w32::HKEY remote_ = nullptr;
    w32::DWORD index_ = 0;
};

}  // namespace ulvhlps
