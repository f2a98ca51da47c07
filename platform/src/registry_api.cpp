// The Reg* calls in their wide (W) forms, on the store and the key table.
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstring>

#include "registry_core.h"
#include "registry_keys.h"
#include "w32/error.h"
#include "w32/text.h"

namespace w32::registry::detail {

namespace {

// Implements the registry calls in two layers. The detail functions turn a handle into a KeyRef
// with resolve, check the rights it was opened with, then work inside the hive's read or write,
// where locate finds the key's current id and walk follows a subpath. The exported wide calls
// below check arguments and copy results into caller buffers. Stored data is a plain byte string,
// with text as little-endian UTF-16, so the ANSI calls can share the same functions.
constexpr LONG kOk = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG kNotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
constexpr LONG kDenied = static_cast<LONG>(ERROR_ACCESS_DENIED);
constexpr LONG kBadParam = static_cast<LONG>(ERROR_INVALID_PARAMETER);

// A longer name can never have been stored through setValue, so queries and deletes report it as
// not found, while setValue reports a bad parameter.
bool valueNameOk(std::u16string_view name) { return name.size() <= REG_MAX_VALUE_NAME; }

// The rights granted for a request on a hive: MAXIMUM_ALLOWED gives what the
// hive permits; anything else that asks for writing on a hive this process
// cannot write is refused, as Windows refuses it by the key's access list.
LONG grant(const KeyRef& ref, REGSAM sam, REGSAM* granted) {
    // A hive in a failed state refuses the handle before rights are considered.
    if (LONG failure = ref.hive->failure()) return failure;
    REGSAM acc = mapAccess(sam);
    if (!ref.hive->writable()) {
        // Tests the request itself for MAXIMUM_ALLOWED, not the mapped rights. On an unwritable
        // hive such a request succeeds with the write rights removed, where an explicit request
        // for writing is denied.
        if (sam & MAXIMUM_ALLOWED) acc &= ~kWriteRights;
        else if (acc & kWriteRights) return kDenied;
    }
    *granted = acc;
    return kOk;
}

}  // namespace

// Writes the low byte first on any host, so stored data does not depend on the machine: u"A"
// becomes 41 00.
std::string wideBytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::u16string bytesWide(std::string_view bytes) {
    // Integer division drops an odd last byte: 5 bytes give 2 characters. Such data can occur
    // because the wide set call stores any byte count.
    std::u16string out(bytes.size() / 2, u'\0');
    // On a little-endian host the bytes already have the layout of char16_t and can be copied at
    // once; the other branch joins each pair by hand.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    } else {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

// Shared size rule for value data. Without a size pointer nothing is returned; with a size but no
// buffer the call is a size query. Otherwise the data is copied whole or not at all: 6 bytes into
// room for 4 give ERROR_MORE_DATA with *size set to 6.
LONG deliver(std::string_view data, LPBYTE buffer, LPDWORD size) {
    if (buffer && !size) return kBadParam;
    if (!size) return kOk;
    // The caller's room must be saved before *size is overwritten with the needed size.
    DWORD room = *size;
    *size = static_cast<DWORD>(data.size());
    if (!buffer) return kOk;
    if (room < data.size()) return static_cast<LONG>(ERROR_MORE_DATA);
    // Skips the copy for empty data, whose pointer may be null.
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return kOk;
}

// Opens an existing key and never creates one. An empty path gives either the caller's own handle
// (sameForEmpty) or a new handle to the same key with the requested rights.
LONG openKey(HKEY key, const SubKey& sub, REGSAM sam, PHKEY result, bool sameForEmpty) {
    if (!result) return kBadParam;
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    std::vector<std::u16string> parts;
    if ((r = splitPath(sub.path, &parts)) != kOk) return r;
    // No handle is made here and sam is not looked at; the caller gets back the value it passed.
    if (parts.empty() && sameForEmpty) {
        *result = key;
        return kOk;
    }
    // Starts as a copy so that hive and, for an empty path, id and prefix carry over.
    KeyRef opened = ref;
    r = ref.hive->read([&] {
        // The key may have been deleted since its handle was opened; this is reported apart from a
        // subkey that is not found.
        if (!ref.hive->keyExists(ref.id)) return static_cast<LONG>(ERROR_KEY_DELETED);
        if (parts.empty()) return kOk;  // a new handle to the same key (a view keeps its path)
        std::int64_t base = 0;
        // A handle may be a view: an id plus a path below it in prefix. locate resolves both to
        // the id from which walk starts; false means nothing is created.
        LONG rr = locate(ref, false, &base);
        if (rr != kOk) return rr;
        // The id that walk returns already includes the prefix. Keeping the prefix would apply it
        // a second time on later calls.
        opened.prefix.clear();
        return walk(*ref.hive, base, parts, false, &opened.id, nullptr);
    });
    if (r != kOk) return r;
    // Rights are settled after the lookup, so a missing key is reported as not found even if the
    // request would be denied. They depend on the hive and the request, not on the parent handle's
    // rights.
    if ((r = grant(ref, sam, &opened.access)) != kOk) return r;
    *result = insertKey(std::move(opened));
    return kOk;
}

// Opens the key if it exists and creates it otherwise, missing parents included. The disposition
// is written only on success.
LONG createKey(HKEY key, const SubKey& sub, REGSAM sam, PHKEY result, LPDWORD disposition) {
    if (!result) return kBadParam;
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    std::vector<std::u16string> parts;
    if ((r = splitPath(sub.path, &parts)) != kOk) return r;
    REGSAM granted = 0;
    // Unlike in openKey, rights come first, so a request that would be refused leaves no new key
    // behind.
    if ((r = grant(ref, sam, &granted)) != kOk) return r;
    KeyRef made = ref;
    made.access = granted;
    // No path means the key itself: a new handle with the requested rights, reported as existing.
    // A view keeps its prefix, so its path need not exist yet.
    if (parts.empty()) {
        r = ref.hive->read([&] {
            return ref.hive->keyExists(ref.id) ? kOk : static_cast<LONG>(ERROR_KEY_DELETED);
        });
        if (r != kOk) return r;
        *result = insertKey(std::move(made));
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return kOk;
    }
    // As in openKey, the id found by walk stands for the full path.
    made.prefix.clear();
    // Most calls find the key: look first without taking the write lock.
    r = ref.hive->read([&] {
        std::int64_t base = 0;
        LONG rr = locate(ref, false, &base);
        if (rr != kOk) return rr;
        return walk(*ref.hive, base, parts, false, &made.id, nullptr);
    });
    bool created = false;
    // Only a missing key leads to creation; any other failure is returned as it is.
    if (r == kNotFound) {
        // The right to create is that of the parent handle, not of the handle being made, and is
        // needed only once the key proves missing. Opening an existing key works without it.
        if (!(ref.access & KEY_CREATE_SUB_KEY)) return kDenied;
        // Searches again from the start, since another caller may have made the key after the read
        // ended. In that case walk finds it, created stays false and the disposition says it was
        // opened.
        r = ref.hive->write([&] {
            std::int64_t base = 0;
            // True lets locate create the view's own path, so that the new key has a parent.
            LONG rr = locate(ref, true, &base);
            if (rr != kOk) return rr;
            return walk(*ref.hive, base, parts, true, &made.id, &created);
        });
    }
    if (r != kOk) return r;
    *result = insertKey(std::move(made));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return kOk;
}

LONG closeKey(HKEY key) {
    // Predefined keys are not in the handle table, so closing one succeeds and does nothing.
    if (isPredefined(key)) return kOk;
    // The table no longer knows a handle that was closed before, so a second close gives
    // ERROR_INVALID_HANDLE.
    return removeKey(key) ? kOk : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG queryValue(HKEY key, std::u16string_view name, DWORD* type, std::string* data) {
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    // Tests the rights fixed when the handle was opened; the hive is not asked about access again.
    if (!(ref.access & KEY_QUERY_VALUE)) return kDenied;
    if (!valueNameOk(name)) return kNotFound;
    return ref.hive->read([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        if (rr != kOk) return rr;
        return ref.hive->getValue(id, name, type, data);
    });
}

LONG setValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data) {
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    if (!(ref.access & KEY_SET_VALUE)) return kDenied;
    if (!valueNameOk(name)) return kBadParam;
    return ref.hive->write([&] {
        std::int64_t id = 0;
        // Passes true: writing through a view whose key is missing creates that key first. The
        // reads and deletes pass false and leave it missing.
        LONG rr = locate(ref, true, &id);
        if (rr != kOk) return rr;
        return ref.hive->setValue(id, name, type, data);
    });
}

LONG deleteValue(HKEY key, std::u16string_view name) {
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    if (!(ref.access & KEY_SET_VALUE)) return kDenied;
    if (!valueNameOk(name)) return kNotFound;
    return ref.hive->write([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        if (rr != kOk) return rr;
        return ref.hive->deleteValue(id, name);
    });
}

LONG deleteKey(HKEY key, const SubKey& sub) {
    // A null subkey is an error here, whereas an empty one names the key behind the handle.
    if (sub.null) return kBadParam;
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    std::vector<std::u16string> parts;
    if ((r = splitPath(sub.path, &parts)) != kOk) return r;
    // A predefined key cannot be deleted through its own handle. The id check further down also
    // covers a hive root reached in another way.
    if (parts.empty() && ref.predefined) return kDenied;
    return ref.hive->write([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        if (rr != kOk) return rr;
        if ((rr = walk(*ref.hive, id, parts, false, &id, nullptr)) != kOk) return rr;
        if (id == 0) return kDenied;  // the root of a hive
        // A key with subkeys is refused; deleteTree is the call that removes them. Count and
        // delete share one write, so no subkey can appear between them.
        DWORD count = 0;
        if ((rr = ref.hive->childCount(id, &count)) != kOk) return rr;
        if (count > 0) return kDenied;
        return ref.hive->deleteKey(id);
    });
}

LONG enumKey(HKEY key, DWORD index, std::u16string* name) {
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS)) return kDenied;
    return ref.hive->read([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        // Such a view therefore lists as an empty key, and a caller's loop ends normally at index
        // 0.
        if (rr == kNotFound) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);  // a view whose key is missing
        if (rr != kOk) return rr;
        return ref.hive->childAt(id, index, name);
    });
}

LONG enumValue(HKEY key, DWORD index, StoredValue* value) {
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    if (!(ref.access & KEY_QUERY_VALUE)) return kDenied;
    return ref.hive->read([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        // Same rule as in enumKey: a view without its key has no values and is not an error.
        if (rr == kNotFound) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
        if (rr != kOk) return rr;
        return ref.hive->valueAt(id, index, value);
    });
}

LONG keyContents(HKEY key, std::vector<std::u16string>* subkeys, std::vector<StoredValue>* values) {
    // Cleared before any check, so the caller never sees old entries after a failure.
    subkeys->clear();
    values->clear();
    KeyRef ref;
    LONG r = resolve(key, &ref);
    if (r != kOk) return r;
    if (!(ref.access & KEY_QUERY_VALUE)) return kDenied;
    // Names and values are collected in one read, so the counts and maxima derived from them
    // describe the same state.
    return ref.hive->read([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        // A view whose key is missing succeeds with both lists empty, in line with the enumeration
        // calls.
        if (rr == kNotFound) return kOk;
        if (rr != kOk) return rr;
        std::vector<std::pair<std::int64_t, std::u16string>> kids;
        if ((rr = ref.hive->children(id, &kids)) != kOk) return rr;
        for (auto& k : kids) subkeys->push_back(std::move(k.second));
        return ref.hive->values(id, values);
    });
}

LONG defaultValue(HKEY key, const SubKey& sub, std::string* data) {
    HKEY target = key;
    LONG r;
    if (!sub.path.empty()) {
        // A missing subkey is returned as an error here; only a missing default value counts as
        // empty text below.
        if ((r = openKey(key, sub, KEY_QUERY_VALUE, &target, false)) != kOk) return r;
    }
    DWORD type = 0;
    r = queryValue(target, u"", &type, data);
    // Closes the handle only if this function opened it; target still equals key when no subpath
    // was given. It comes before the result is examined, so no return below can leak it.
    if (target != key) closeKey(target);
    if (r == kNotFound) {
        // A key without a default value reads as an empty text.
        *data = std::string(2, '\0');
        return kOk;
    }
    // These old calls return no type, so anything but REG_SZ has to be refused instead of passed
    // off as text.
    if (r == kOk && type != REG_SZ) return static_cast<LONG>(ERROR_INVALID_DATA);
    return r;
}

// Only this machine can be connected to. No name, an empty one, ".", "localhost" or the host's own
// name is accepted, with or without leading backslashes; other names give ERROR_BAD_NETPATH.
LONG connect(const std::u16string* machine, HKEY key, PHKEY result) {
    if (!result) return kBadParam;
    if (machine && !machine->empty()) {
        std::u16string name = *machine;
        while (!name.empty() && name.front() == u'\\') name.erase(0, 1);
        std::u16string folded = fold(name);
        // The literal is in upper case because it is compared with a folded name.
        bool local = folded == u"." || folded == u"LOCALHOST";
        if (!local) {
            char host[HOST_NAME_MAX + 1] = {};
            // One byte less than the array is offered, so the zeroed last byte ends the text even
            // if the name was cut.
            if (gethostname(host, sizeof host - 1) == 0) {
                std::u16string full = fold(text::utf8ToUtf16(host));
                // For a host "srv.lan" both "srv.lan" and "srv" match. Without a dot, find gives
                // npos and the short name equals the full one.
                std::u16string shortName = full.substr(0, full.find(u'.'));
                local = folded == full || folded == shortName;
            }
        }
        if (!local) return static_cast<LONG>(ERROR_BAD_NETPATH);
    }
    // Only predefined keys can be connected. The result is that same key and no table entry is
    // made, so closing it has no effect.
    if (!isPredefined(key)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    *result = key;
    return kOk;
}

}  // namespace w32::registry::detail

namespace w32 {

using namespace registry::detail;

namespace {

// Records a null pointer separately from an empty text; deleteKey treats the two differently.
SubKey subKey(LPCWSTR s) { return s ? SubKey{false, std::u16string(text::view(s))} : SubKey{}; }
std::u16string_view valueName(LPCWSTR s) { return text::view(s); }

// A name into a buffer of *cch characters with its terminator.
LONG deliverName(std::u16string_view name, LPWSTR buffer, LPDWORD cch) {
    if (!buffer || !cch) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // Counts characters, with room for the terminator required: "abc" needs 4 and returns 3. On
    // failure *cch is left alone, unlike deliver, which reports the needed size.
    if (name.size() + 1 > *cch) return static_cast<LONG>(ERROR_MORE_DATA);
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    return createKey(hKey, subKey(lpSubKey), samDesired, phkResult, lpdwDisposition);
}

LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    // Without a subkey the caller's own handle comes back and no new one is made. resolve only
    // confirms that the handle is valid; on failure *phkResult is not written.
    if (!lpSubKey || !*lpSubKey) {
        KeyRef ref;
        LONG r = resolve(hKey, &ref);
        if (r == static_cast<LONG>(ERROR_SUCCESS)) *phkResult = hKey;
        return r;
    }
    // The old call has no rights argument, so it asks for the most the hive permits.
    return createKey(hKey, subKey(lpSubKey), MAXIMUM_ALLOWED, phkResult, nullptr);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    // An empty subkey gives a separate handle with rights of its own, to be closed separately.
    return openKey(hKey, subKey(lpSubKey), samDesired, phkResult, false);
}

LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    // An empty subkey returns hKey itself, so closing the result closes the caller's key as well.
    return openKey(hKey, subKey(lpSubKey), MAXIMUM_ALLOWED, phkResult, true);
}

LONG RegCloseKey(HKEY hKey) { return closeKey(hKey); }

LONG RegFlushKey(HKEY hKey) {
    KeyRef ref;
    LONG r = resolve(hKey, &ref);
    // Flushes the whole hive that holds the key, not just the key.
    return r != static_cast<LONG>(ERROR_SUCCESS) ? r : ref.hive->flush();
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    DWORD type = 0;
    std::string data;
    LONG r = queryValue(hKey, valueName(lpValueName), &type, &data);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    // Written before the data, so it is valid also when deliver returns ERROR_MORE_DATA.
    if (lpType) *lpType = type;
    return deliver(data, lpData, lpcbData);
}

LONG RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::string data;
    LONG r = defaultValue(hKey, subKey(lpSubKey), &data);
    if (r != static_cast<LONG>(ERROR_SUCCESS) || !lpcbData) return r;
    // A negative size counts as zero room. The unsigned copy is needed because deliver takes a
    // DWORD, and it is written back even when the data does not fit.
    DWORD size = static_cast<DWORD>(*lpcbData < 0 ? 0 : *lpcbData);
    r = deliver(data, reinterpret_cast<LPBYTE>(lpData), &size);
    *lpcbData = static_cast<LONG>(size);
    return r;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData > 0) return static_cast<LONG>(ERROR_NOACCESS);
    // Only views the caller's memory, with no conversion and no added terminator; cbData is a byte
    // count even for text.
    std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return setValue(hKey, valueName(lpValueName), dwType, data);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return deleteValue(hKey, valueName(lpValueName)); }

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return deleteKey(hKey, subKey(lpSubKey)); }

// The view flags and the reserved argument are ignored; this is the same deletion as
// RegDeleteKeyW.
LONG RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) { return deleteKey(hKey, subKey(lpSubKey)); }

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    if (lpReserved || !lpName || !lpcchName) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::u16string name;
    LONG r = enumKey(hKey, dwIndex, &name);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    // A failure here returns before class and time are written.
    if ((r = deliverName(name, lpName, lpcchName)) != static_cast<LONG>(ERROR_SUCCESS)) return r;
    // The terminator is written only if the caller's count leaves room, so this must precede the
    // reset of the count.
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = 0;
    if (lpcchClass) *lpcchClass = 0;
    // No write time is reported; callers get zero and cannot use it to detect changes.
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return r;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    StoredValue v;
    LONG r = enumValue(hKey, dwIndex, &v);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    // After success the count holds the name's length, so a retry for larger data has to set it to
    // the buffer's size again.
    if ((r = deliverName(v.name, lpValueName, lpcchValueName)) != static_cast<LONG>(ERROR_SUCCESS)) return r;
    if (lpType) *lpType = v.type;
    return deliver(v.data, lpData, lpcbData);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      FILETIME* lpftLastWriteTime) {
    if (lpReserved) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> keys;
    std::vector<StoredValue> values;
    LONG r = keyContents(hKey, &keys, &values);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    // Name lengths are characters without the terminator, while data sizes below are bytes as
    // stored: the name "abc" counts 3, and "abc" stored as text with its terminator counts 8.
    for (const auto& k : keys) maxKey = std::max(maxKey, static_cast<DWORD>(k.size()));
    for (const auto& v : values) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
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

LONG RegConnectRegistryW(LPCWSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
    std::u16string machine(text::view(lpMachineName));
    // Passes null on as null; connect accepts both null and an empty name as this machine.
    return connect(lpMachineName ? &machine : nullptr, hKey, phkResult);
}

LONG RegNotifyChangeKeyValue(HKEY hKey, BOOL, DWORD, HANDLE, BOOL) {
    KeyRef ref;
    LONG r = resolve(hKey, &ref);
    // A bad handle is reported as such; for a valid one the call is refused, and the event is
    // never signalled, so callers must not wait on it.
    return r != static_cast<LONG>(ERROR_SUCCESS) ? r : static_cast<LONG>(ERROR_NOT_SUPPORTED);
}

}  // namespace w32

namespace w32::registry {

// Deletes a key with all its subkeys, in one write. It differs from deleteKey in having no test
// for children.
LONG deleteTree(HKEY hKey, LPCWSTR lpSubKey) {
    using namespace detail;
    KeyRef ref;
    LONG r = resolve(hKey, &ref);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    std::vector<std::u16string> parts;
    if ((r = splitPath(text::view(lpSubKey), &parts)) != static_cast<LONG>(ERROR_SUCCESS)) return r;
    // Refuses to remove a predefined key itself; a subpath below it is allowed.
    if (parts.empty() && ref.predefined) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    return ref.hive->write([&] {
        std::int64_t id = 0;
        LONG rr = locate(ref, false, &id);
        if (rr != static_cast<LONG>(ERROR_SUCCESS)) return rr;
        if ((rr = walk(*ref.hive, id, parts, false, &id, nullptr)) != static_cast<LONG>(ERROR_SUCCESS)) return rr;
        // Id 0 is the root of a hive, which must remain even when reached through an ordinary
        // handle.
        if (id == 0) return static_cast<LONG>(ERROR_ACCESS_DENIED);
        return ref.hive->deleteTree(id);
    });
}

}  // namespace w32::registry
