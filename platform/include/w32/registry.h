// The registry: the project's own store with the Windows calls on top.
//
// Hives are SQLite databases (WAL, one transaction per change, safe for
// several processes writing at once: writers take turns through a lock file
// beside the hive, "<hive>.lock", and a change fails with ERROR_BUSY only
// after waiting 30 s). A change is committed when its call returns and
// survives a crash of any program; it is on disk (survives a power loss)
// after RegFlushKey and when the process ends. A hive file that is not a
// hive answers ERROR_REGISTRY_CORRUPT to every call on it.
//   HKEY_LOCAL_MACHINE  $ULV_ROOT/etc/ulv/registry/private/machine.db
//                       (folder 0700, files 0600: only its writer may open
//                       the files SQLite locks), and beside the private
//                       folder machine.db (0644), a copy of it that every
//                       change replaces (one that could not be made, as on a
//                       full disk, is made at RegFlushKey, which fails while
//                       it cannot; one missing, damaged or behind, at a
//                       writer's next open). A user who cannot enter the private
//                       folder reads the copy (without locks, taking up each
//                       new copy at its next call), and every change fails
//                       with ERROR_ACCESS_DENIED. An earlier installation's
//                       hive in the copy's place is moved into the private
//                       folder by its writer's first open.
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/ulv/registry/user.db (folder 0700,
//                       file 0600)
//   HKEY_CLASSES_ROOT   a view of HKEY_LOCAL_MACHINE\Software\Classes
//   every other root    empty: opening a subkey fails with
//                       ERROR_FILE_NOT_FOUND, creating one with
//                       ERROR_ACCESS_DENIED
// The hive files are located at the time of each call that starts from a
// predefined key, so a changed environment (a test sandbox) takes effect at
// once; an open key stays in the hive it was opened in.
//
// Names of keys and values compare without case and keep the case they were
// created with. The fold maps every UTF-16 code unit to its Unicode simple
// uppercase (the C.UTF-8 locale's towupper; surrogates and characters whose
// uppercase lies outside the BMP stay as they are), so "SOFTWARE\Ulv FAX &
// VOICE" and "software\ulv fax & voice" are one key, as are "Ä" and "ä".
//
// Values keep their type and raw bytes as the caller gave them: REG_SZ,
// REG_EXPAND_SZ and REG_MULTI_SZ are UTF-16LE with whatever terminators the
// caller included, REG_DWORD 4 bytes little-endian, REG_QWORD 8.
//
// Enumeration order (RegEnumKeyEx, RegEnumValue) is by folded name in code
// point order, so an index means the same entry until the key changes, and a
// call that fails for a small buffer can be repeated at the same index.
//
// Key handles come from a table of their own (not the kernel-object table):
// CloseHandle does not close them, RegCloseKey does. A key deleted while a
// handle to it is open answers ERROR_KEY_DELETED.
//
// Access rights are checked as on Windows for the operations that need them
// (KEY_QUERY_VALUE to read values and key information, KEY_SET_VALUE to set
// or delete values, KEY_ENUMERATE_SUB_KEYS to enumerate subkeys,
// KEY_CREATE_SUB_KEY to create below an open key); predefined keys have
// every right. KEY_WOW64_32KEY / KEY_WOW64_64KEY are accepted and ignored
// (there is one view). Results are LONG Windows error numbers; the calls do
// not set the thread's last error (as on Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "w32/file.h"  // DELETE and GENERIC_* (shared with the file calls)
#include "w32/sync.h"  // SYNCHRONIZE (shared with the kernel objects)
#include "w32/types.h"

namespace w32 {

// Predefined keys, with the values (sign-extended as on 64-bit Windows) that
// the system stores and compares. Their low 32 bits identify them, so a value
// kept in a 32-bit variable and widened again still names the same root.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000u)));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000001u)));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000002u)));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000003u)));
inline const HKEY HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000004u)));
inline const HKEY HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000005u)));
inline const HKEY HKEY_DYNAMIC_DATA = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000006u)));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_RESOURCE_LIST = 8;
inline constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_REQUIRED = 0x000F0000;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
inline constexpr REGSAM KEY_READ = 0x20019;     // STANDARD_RIGHTS_READ | QUERY_VALUE | ENUMERATE_SUB_KEYS | NOTIFY
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;    // STANDARD_RIGHTS_WRITE | SET_VALUE | CREATE_SUB_KEY
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyEx options and dispositions. REG_OPTION_VOLATILE is accepted
// and the key is kept like any other (there is no boot to forget it at).
inline constexpr DWORD REG_OPTION_RESERVED = 0x0;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
inline constexpr DWORD REG_OPTION_VOLATILE = 0x1;
inline constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
inline constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
inline constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// RegNotifyChangeKeyValue filters.
inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
inline constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
inline constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;

// Limits, as on Windows: a key name of at most 255 characters per level, at
// most 512 levels, a value name of at most 16,383 characters. Longer names
// fail with ERROR_INVALID_PARAMETER.
inline constexpr DWORD REG_MAX_KEY_NAME = 255;
inline constexpr DWORD REG_MAX_KEY_DEPTH = 512;
inline constexpr DWORD REG_MAX_VALUE_NAME = 16383;

// Key paths: components separated by '\'; a leading '\' fails with
// ERROR_BAD_PATHNAME, a trailing one and empty inner components are ignored.
// A null or empty subkey names the key itself.

// Creates the key and every missing key above it. *disposition (optional)
// tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Needs
// KEY_CREATE_SUB_KEY on hKey when a key is created; fails with
// ERROR_ACCESS_DENIED when the hive cannot be written.
ULV_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                             REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition);
ULV_API LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                             REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition);
// RegCreateKeyEx with all access. A null or empty subkey gives hKey itself.
ULV_API LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
ULV_API LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

// Opens an existing key: ERROR_FILE_NOT_FOUND when it (or a key above it) is
// missing. A null or empty subkey opens a new handle to hKey's key.
ULV_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
ULV_API LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// RegOpenKeyEx with all access. A null or empty subkey gives hKey itself.
ULV_API LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
ULV_API LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

// Closing a predefined key succeeds and does nothing; an unknown handle gives
// ERROR_INVALID_HANDLE.
ULV_API LONG RegCloseKey(HKEY hKey);
// Makes every change of the key's hive durable on disk (each is committed,
// and safe against a crash of any program, when its call returns).
ULV_API LONG RegFlushKey(HKEY hKey);

// Reads a value (null or "" name = the key's default value). *lpType and
// *lpcbData are set when given. lpData null asks for the size only; a buffer
// smaller than the data gives ERROR_MORE_DATA with the size needed in
// *lpcbData (the buffer's content is then undefined); a missing value gives
// ERROR_FILE_NOT_FOUND. lpData without lpcbData is ERROR_INVALID_PARAMETER.
// The A form returns the names and the data of REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ values converted to the ANSI code page, and its sizes are
// those of the converted data (a terminator stored with the text is
// converted and counted too).
ULV_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                              LPDWORD lpcbData);
ULV_API LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                              LPDWORD lpcbData);
// The default value of a subkey (or of hKey for a null or empty subkey) as
// text; *lpcbData is in bytes. A key without a default value reads as ""
// (as on Windows); a default value that is not REG_SZ gives
// ERROR_INVALID_DATA. Size rules as RegQueryValueEx.
ULV_API LONG RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData);
ULV_API LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);

// Writes a value (null or "" name = default value) with exactly cbData bytes.
// The A form converts the data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ from
// the ANSI code page to UTF-16 (cbData bytes as given, terminators included
// as given). lpData null with cbData > 0 is ERROR_NOACCESS.
ULV_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                            DWORD cbData);
ULV_API LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                            DWORD cbData);

// ERROR_FILE_NOT_FOUND when the value is missing.
ULV_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
ULV_API LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Deletes a key and its values. Only a key without subkeys: one with subkeys
// gives ERROR_ACCESS_DENIED, as on Windows; a missing one
// ERROR_FILE_NOT_FOUND; a null subkey ERROR_INVALID_PARAMETER; an empty one
// deletes hKey's own key (a predefined key cannot be deleted:
// ERROR_ACCESS_DENIED). The Ex forms take a view (ignored).
ULV_API LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
ULV_API LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
ULV_API LONG RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved);
ULV_API LONG RegDeleteKeyExA(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, DWORD Reserved);

// The subkey at an index (order: see above). *lpcchName is the buffer size in
// characters with the terminator on entry and the name's length without it on
// success. A name that does not fit gives ERROR_MORE_DATA (nothing written,
// *lpcchName unchanged); past the end gives ERROR_NO_MORE_ITEMS. Classes are
// always empty and write times zero (the store keeps neither).
ULV_API LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                           LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
ULV_API LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                           LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
// The value at an index: name as RegEnumKeyEx; type and data as
// RegQueryValueEx (data too small: ERROR_MORE_DATA with the size needed in
// *lpcbData; the name is then written).
ULV_API LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                           LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
ULV_API LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                           LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and maximum lengths (names in characters without terminator, data in
// bytes; the A form in ANSI bytes). Every output is optional. Class lengths
// and the security descriptor size are 0, the write time zero.
ULV_API LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                              LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                              LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                              LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);
ULV_API LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                              LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                              LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                              LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// Another computer's registry: null, "", ".", "localhost" and this host's
// name (full or up to its first dot, without case, with or without leading
// "\\") are the local registry and give hKey itself (a predefined key);
// any other name fails with ERROR_BAD_NETPATH.
ULV_API LONG RegConnectRegistryW(LPCWSTR lpMachineName, HKEY hKey, PHKEY phkResult);
ULV_API LONG RegConnectRegistryA(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult);

// Change notification is not offered by this store: checks the handle and
// answers ERROR_NOT_SUPPORTED (the system only forwards the call).
ULV_API LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter, HANDLE hEvent,
                                     BOOL fAsynchronous);

// The store's own interface for the ulvreg tool, installers and tests.
namespace registry {

// A full key path "HKLM\Software\..." split into its predefined key and the
// path below it. Root names without case: HKEY_LOCAL_MACHINE/HKLM,
// HKEY_CURRENT_USER/HKCU, HKEY_CLASSES_ROOT/HKCR, HKEY_USERS/HKU,
// HKEY_CURRENT_CONFIG/HKCC. False for an unknown root.
ULV_API bool parseKeyPath(std::u16string_view path, HKEY* root, std::u16string* subkey);
// "HKEY_LOCAL_MACHINE" etc. for a predefined key, "" for any other handle.
ULV_API std::u16string rootName(HKEY root);

// The file this process reads a predefined key's hive from now
// (HKEY_CLASSES_ROOT: the machine hive; for a user who cannot write that,
// its copy); "" for the roots without one and for other handles.
ULV_API std::string hiveFile(HKEY root);

// Whether two key or value names are one name for the registry (the fold
// described above).
ULV_API bool namesEqual(std::u16string_view a, std::u16string_view b);

// Deletes a key with all its subkeys and values, in one transaction.
// ERROR_FILE_NOT_FOUND when missing; a predefined key cannot be deleted.
ULV_API LONG deleteTree(HKEY hKey, LPCWSTR lpSubKey);

// Writes the key (root + subkey; empty subkey = the whole root) and
// everything below it as a .reg file: "Windows Registry Editor Version 5.00",
// UTF-16LE with a byte-order mark, CR LF line ends, read in one consistent
// snapshot. Returns ERROR_SUCCESS and the file's bytes in *out. A key or
// value name with a line break (CR or LF) cannot be written so that it reads
// back: the export fails with ERROR_INVALID_DATA, and *problem (optional)
// says which name it is, in English.
ULV_API LONG exportKey(HKEY root, std::u16string_view subkey, std::string* out, std::string* problem = nullptr);

// Limits of an import; input beyond them is rejected.
struct ImportLimits {
    std::size_t maxFileSize = 64u << 20;    // bytes of the file
    std::size_t maxLineLength = 1u << 16;   // characters of one physical line
    std::size_t maxValueSize = 1u << 20;    // bytes of one value's data
    std::size_t maxKeyDepth = REG_MAX_KEY_DEPTH;
};

struct ImportResult {
    LONG error = 0;         // ERROR_SUCCESS, ERROR_BAD_FORMAT (bad input) or the store's error
    std::size_t line = 0;   // 1-based line of the bad input (0 when not about one line)
    std::string message;    // English, for a human: "line 12: hex digit expected"
    HKEY root = nullptr;    // with the store's error: the root of the key it is about
    bool machine = false;   // it changed keys of the machine hive (RegFlushKey tells whether other users see them)
};

// Reads a .reg file's bytes: UTF-16LE with BOM, UTF-8 with or without BOM
// ("Windows Registry Editor Version 5.00"), or ANSI ("REGEDIT4"). Supports
// [key], [-key] (delete the tree), "name"="text" (\\ and \" escapes),
// @=..., dword:xxxxxxxx, hex:..., hex(N):... with "\" line continuation,
// "name"=- (delete the value), ';' comments. The whole file is checked
// first and applied in one transaction per hive touched: nothing changes
// when any of it is bad.
ULV_API ImportResult importText(std::string_view bytes, const ImportLimits& limits = {});
// Only checks the file as importText would, changing nothing.
ULV_API ImportResult checkText(std::string_view bytes, const ImportLimits& limits = {});

}  // namespace registry

}  // namespace w32
