/*
 * Keeps the reference count in the machine's registry. Raising and lowering share change(), which
 * reads the number, adds the step and either stores the result or deletes the key. Each successful
 * change is flushed and the answer given to checkShared; readRefCount only looks.
 */
#include "refcount.h"

#include "bxprnsetup/bxprnsetup.h"
#include "setuplog.h"
#include "w32/registry.h"

namespace bxprnsetup {

namespace {

long change(int delta, const char* who) {
    w32::HKEY key = nullptr;
    w32::LONG rc = w32::RegCreateKeyExW(w32::HKEY_LOCAL_MACHINE, kRefCountKey, 0, nullptr, 0, w32::KEY_ALL_ACCESS,
                                        nullptr, &key, nullptr);
    if (rc != 0) {
        logError("%s: failed to open printer driver key[%ld]", who, static_cast<long>(rc));
        return -1;
    }
    w32::DWORD count = 0, type = 0, size = sizeof count;
    // A missing value, or one of another size, counts as 0: the first raise gives 1.
    if (w32::RegQueryValueExW(key, u"RefCount", nullptr, &type, reinterpret_cast<w32::BYTE*>(&count), &size) != 0 ||
        size != sizeof count) {
        logInfo("%s: failed to query RefCount value", who);
        count = 0;
    }
    // Read as signed, so a stored 0xFFFFFFFF is -1 and not 4294967295.
    long value = static_cast<long>(static_cast<w32::LONG>(count)) + delta;
    if (delta < 0 && value <= 0) {
        // The key is closed before it is deleted by its path, so the flush below has to go through
        // the root key.
        w32::RegCloseKey(key);
        rc = w32::RegDeleteKeyW(w32::HKEY_LOCAL_MACHINE, kRefCountKey);
        if (rc != 0) {
            logError("%s: failed to delete the printer driver key[%ld]", who, static_cast<long>(rc));
            return -1;
        }
        checkShared(who, "RefCount", w32::RegFlushKey(w32::HKEY_LOCAL_MACHINE));
        // Lowering a missing count gives -1, which callers would take for a failure, so 0 is
        // returned.
        return value < 0 ? 0 : value;
    }
    const w32::DWORD stored = static_cast<w32::DWORD>(value);
    rc = w32::RegSetValueExW(key, u"RefCount", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&stored),
                             sizeof stored);
    const w32::LONG flushed = w32::RegFlushKey(key);
    w32::RegCloseKey(key);
    if (rc != 0) {
        logError("%s: failed to set RefCount value[%ld]", who, static_cast<long>(rc));
        return -1;
    }
    checkShared(who, "RefCount", flushed);
    return value;
}

}  // namespace

long incRefCount() { return change(+1, "IncRefCount"); }
long decRefCount() { return change(-1, "DecRefCount"); }

long readRefCount() {
    w32::HKEY key = nullptr;
    // Opened for reading only and not created, so that asking leaves no key behind.
    if (w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, kRefCountKey, 0, w32::KEY_QUERY_VALUE, &key) != 0) return 0;
    w32::DWORD count = 0, type = 0, size = sizeof count;
    const bool ok =
        w32::RegQueryValueExW(key, u"RefCount", nullptr, &type, reinterpret_cast<w32::BYTE*>(&count), &size) == 0;
    w32::RegCloseKey(key);
    return ok ? static_cast<long>(static_cast<w32::LONG>(count)) : 0;
}

}  // namespace bxprnsetup
