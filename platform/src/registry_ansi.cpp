// The Reg* calls in their ANSI (A) forms: names and the data of text values
// converted between the ANSI code page and UTF-16 at this boundary, sizes
// counted in ANSI bytes, as Windows does.
#include <algorithm>
#include <cstring>

#include "registry_core.h"
#include "registry_keys.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32 {

using namespace registry::detail;

namespace {

// Converts between ANSI callers and the UTF-16 store. Names are widened on the way in and handed
// to the same core functions the wide calls use. Results come back as stored bytes; ansiData
// narrows those of text types before deliver compares sizes, so callers see ANSI byte counts.
// Names go out through deliverName, which has a different size rule from deliver.
constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);

// A null name becomes the empty name, which is how the default value is addressed.
std::u16string wide(LPCSTR s) { return s ? text::toWide(s, CP_ACP) : std::u16string(); }
// Keeps a null subkey apart from an empty one, because deleteKey refuses null but takes an empty
// path as the key itself.
SubKey subKey(LPCSTR s) { return s ? SubKey{false, wide(s)} : SubKey{}; }

// Text data as the A forms hand it out: converted, terminators included.
std::string ansiData(DWORD type, const std::string& bytes) {
    // Converts the whole data and not just up to the first zero: "ab" stored with its terminator
    // is 6 bytes and comes out as 3. Binary data passes unchanged.
    return isTextType(type) ? text::fromWide(bytesWide(bytes), CP_ACP) : bytes;
}

LONG deliverName(std::u16string_view name, LPSTR buffer, LPDWORD cch) {
    if (!buffer || !cch) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::string a = text::fromWide(name, CP_ACP);
    // The terminator has to fit but is not counted in the result: "abc" needs *cch of at least 4
    // and returns 3. When it does not fit, *cch keeps the caller's value. Sizes are bytes, so a
    // character that takes two bytes counts twice.
    if (a.size() + 1 > *cch) return static_cast<LONG>(ERROR_MORE_DATA);
    std::memcpy(buffer, a.data(), a.size());
    buffer[a.size()] = 0;
    *cch = static_cast<DWORD>(a.size());
    return kOk;
}

}  // namespace

// The reserved, class, options and security arguments have no effect.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    return createKey(hKey, subKey(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    std::u16string sub = wide(lpSubKey);
    // Goes through the wide call for its rule that a null or empty subkey returns hKey itself;
    // null is passed on as null.
    return RegCreateKeyW(hKey, lpSubKey ? sub.c_str() : nullptr, phkResult);
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    // The false makes an empty subkey yield a new handle, which the caller must close.
    return openKey(hKey, subKey(lpSubKey), samDesired, phkResult, false);
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    // The true makes an empty subkey return hKey itself instead of a new handle.
    return openKey(hKey, subKey(lpSubKey), MAXIMUM_ALLOWED, phkResult, true);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    // A buffer without a size cannot be bounded, so it is refused before any lookup.
    if (lpReserved || (lpData && !lpcbData)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    DWORD type = 0;
    std::string data;
    LONG r = queryValue(hKey, wide(lpValueName), &type, &data);
    if (r != kOk) return r;
    // Set before deliver, so the type is known even when the buffer proves too small.
    if (lpType) *lpType = type;
    return deliver(ansiData(type, data), lpData, lpcbData);
}

LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::string data;
    LONG r = defaultValue(hKey, subKey(lpSubKey), &data);
    // Without a size pointer the call only reports whether the value can be read.
    if (r != kOk || !lpcbData) return r;
    // The size is signed in this old call; a negative one counts as no room, where a plain cast
    // would make it huge.
    DWORD size = static_cast<DWORD>(*lpcbData < 0 ? 0 : *lpcbData);
    // REG_SZ can be assumed because defaultValue fails for other types. For a key without a
    // default value, its two zero bytes become one ANSI terminator.
    r = deliver(ansiData(REG_SZ, data), reinterpret_cast<LPBYTE>(lpData), &size);
    *lpcbData = static_cast<LONG>(size);
    return r;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    // A null pointer is accepted only with a zero size, which stores empty data.
    if (!lpData && cbData > 0) return static_cast<LONG>(ERROR_NOACCESS);
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    // Converts the bytes the caller counted and adds no terminator; the stored size then differs
    // from cbData, for instance 3 bytes of "ab" with its zero become 6.
    if (isTextType(dwType)) data = wideBytes(text::toWide(data, CP_ACP));
    return setValue(hKey, wide(lpValueName), dwType, data);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) { return deleteValue(hKey, wide(lpValueName)); }

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) { return deleteKey(hKey, subKey(lpSubKey)); }

LONG RegDeleteKeyExA(HKEY hKey, LPCSTR lpSubKey, REGSAM, DWORD) { return deleteKey(hKey, subKey(lpSubKey)); }

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    if (lpReserved || !lpName || !lpcchName) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::u16string name;
    LONG r = enumKey(hKey, dwIndex, &name);
    if (r != kOk) return r;
    // Comes before the other outputs, so a name that does not fit leaves them untouched.
    if ((r = deliverName(name, lpName, lpcchName)) != kOk) return r;
    // Classes are not kept, so an empty text is returned. The room is tested before the next line
    // sets the count to zero.
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return r;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    StoredValue v;
    LONG r = enumValue(hKey, dwIndex, &v);
    if (r != kOk) return r;
    // On success the count now holds the name's length. A caller that retries because the data did
    // not fit must restore it first: after "Path" it is 4, while 5 are needed.
    if ((r = deliverName(v.name, lpValueName, lpcchValueName)) != kOk) return r;
    if (lpType) *lpType = v.type;
    return deliver(ansiData(v.type, v.data), lpData, lpcbData);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      FILETIME* lpftLastWriteTime) {
    if (lpReserved) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> keys;
    std::vector<StoredValue> values;
    LONG r = keyContents(hKey, &keys, &values);
    if (r != kOk) return r;
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    // Measures names after conversion, without terminators; a caller has to add one byte for its
    // buffer.
    for (const auto& k : keys) maxKey = std::max(maxKey, static_cast<DWORD>(text::fromWide(k, CP_ACP).size()));
    for (const auto& v : values) {
        maxName = std::max(maxName, static_cast<DWORD>(text::fromWide(v.name, CP_ACP).size()));
        // Data sizes include the terminators that were stored, so this maximum is enough for a
        // data buffer as it is.
        maxData = std::max(maxData, static_cast<DWORD>(ansiData(v.type, v.data).size()));
    }
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(keys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return r;
}

LONG RegConnectRegistryA(LPCSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
    std::u16string machine = wide(lpMachineName);
    // Null stays null, which connect takes as this machine.
    return connect(lpMachineName ? &machine : nullptr, hKey, phkResult);
}

}  // namespace w32
