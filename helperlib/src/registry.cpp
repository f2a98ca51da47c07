// registry_c: opening, reading, writing and enumerating one key (the wide
// operations; the narrow ones convert and come here).
#include <string>

#include "chars.h"
#include "registry_walk.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/text.h"
#include "w32/registry.h"

namespace ulvhlps {

using namespace w32;

namespace {

// The rights of each access mode of open.
constexpr REGSAM kRights[] = {KEY_READ, KEY_WRITE, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, KEY_ALL_ACCESS};
// Opening a key for deletetree: read, set values, create subkeys.
constexpr REGSAM kTreeRights = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
// Key names have at most 255 characters; the buffer takes the terminator too.
constexpr DWORD kKeyNameChars = REG_MAX_KEY_NAME + 1;

// Deletes subkey below parent with everything below it: its subkeys from the
// last down, its values, then the key. Goes on past failures inside; 1 only
// when every step succeeded.
int deletetreebelow(ISystemRegistry& sys, HKEY parent, const WCHAR* subkey) {
    HKEY key = nullptr;
    // A key that cannot be opened is left alone, and the caller counts it as a failure.
    if (sys.RegOpenKeyExW(parent, subkey, 0, kTreeRights, &key) != regok) return 0;
    int result = 1;
    DWORD subkeys = 0, values = 0;
    if (sys.RegQueryInfoKeyW(key, &subkeys, &values) == regok) {
        // Each level of the recursion has its own buffer on the stack. The two loops can share it
        // because they run one after the other.
        WCHAR name[kKeyNameChars];
        // Deleting an entry moves the later ones down, so going from the last to the first keeps
        // the remaining indexes valid. Three subkeys are visited as 2, 1, 0.
        for (DWORD i = subkeys; i-- > 0;) {
            // The call replaces length with the length of the name it found, so it must be set to
            // the full room before each call.
            DWORD length = kKeyNameChars;
            if (sys.RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != regok) break;
            if (!deletetreebelow(sys, key, name)) result = 0;
        }
        for (DWORD i = values; i-- > 0;) {
            DWORD length = kKeyNameChars;
            if (sys.RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != regok) break;
            if (sys.RegDeleteValueW(key, name) != regok) result = 0;
        }
    } else {
        result = 0;
    }
    sys.RegCloseKey(key);
    // RegDeleteKeyW refuses a key that still has subkeys, so a subkey that survived above makes
    // this step fail too.
    if (sys.RegDeleteKeyW(parent, subkey) != regok) result = 0;
    return result;
}

}  // namespace

registry_c::registry_c() : root_(localmachine) {}
// root is one of the class's own root numbers, not a handle. An unknown number is accepted here
// and only makes open, deletekey and deletetree return 0 later.
registry_c::registry_c(DWORD root) : root_(root) {}
// The qualified name ties the call to this class's close.
registry_c::~registry_c() { registry_c::close(); }

HKEY registry_c::roothandle() const {
    switch (root_) {
    case classesroot: return HKEY_CLASSES_ROOT;
    case currentconfig: return HKEY_CURRENT_CONFIG;
    case currentuser: return HKEY_CURRENT_USER;
    case localmachine: return HKEY_LOCAL_MACHINE;
    case users: return HKEY_USERS;
    case performancedata: return HKEY_PERFORMANCE_DATA;
    case dynamicdata: return HKEY_DYNAMIC_DATA;
    default: return nullptr;
    }
}

// Subkeys and values are enumerated with this one index, and neither open nor close sets it back.
// Call reset before changing from one kind to the other or enumerating another key with the same
// object.
void registry_c::reset() { index_ = 0; }

// Returns the result for the key itself, and 0 when none was open. The handles are cleared, so a
// second call does nothing and open accepts the object again.
LONG registry_c::close() {
    ISystemRegistry& sys = systemregistry();
    if (remote_) {
        sys.RegCloseKey(remote_);
        remote_ = nullptr;
    }
    LONG result = 0;
    if (key_) {
        result = sys.RegCloseKey(key_);
        key_ = nullptr;
    }
    return result;
}

// Returns 1 on success. An object holds one key at a time, so an open one must be closed first.
// Only readaccess demands an existing key: the other modes create it when it is missing.
int registry_c::open(const WCHAR* subkey, int access, const WCHAR* computer) {
    HKEY root = roothandle();
    // access is used as an index into kRights, hence the range check.
    if (!subkey || key_ || access < 0 || access > 3 || !root) return 0;
    ISystemRegistry& sys = systemregistry();
    HKEY base = root;
    if (computer) {
        // "\\name\", " name" and "name" are one computer.
        std::u16string name(chars::view(computer));
        hlp_text::removecharsw(name.data(), u"\\/");
        hlp_text::removewhitespacew(name.data());
        // The two removals edit the characters in place and cannot change name.size(), so the text
        // is measured again up to its terminator.
        std::u16string unc = u"\\\\" + std::u16string(chars::view(name.c_str()));
        HKEY remote = nullptr;
        if (sys.RegConnectRegistryW(unc.c_str(), root, &remote) != regok) return 0;
        // Kept in the object because the connection has to be closed along with the key.
        remote_ = remote;
        base = remote;
    }
    HKEY key = nullptr;
    LONG r = access == readaccess
                 ? sys.RegOpenKeyExW(base, subkey, 0, kRights[access], &key)
                 : sys.RegCreateKeyExW(base, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kRights[access], nullptr,
                                       &key, nullptr);
    if (r != regok) {
        // A failed open also gives up the connection, so the object is as closed as before the
        // call.
        if (remote_) {
            sys.RegCloseKey(remote_);
            remote_ = nullptr;
        }
        return 0;
    }
    key_ = key;
    return 1;
}

// subkey is relative to the root, not to an opened key, and the call is refused while this object
// has one open. A key with subkeys needs deletetree.
int registry_c::deletekey(const WCHAR* subkey) {
    HKEY root = roothandle();
    if (!subkey || key_ || !root) return 0;
    return systemregistry().RegDeleteKeyW(root, subkey) == regok;
}

int registry_c::deletetree(const WCHAR* subkey) {
    HKEY root = roothandle();
    // An empty subkey would name the root itself: never empty a whole hive.
    if (!subkey || !*subkey || key_ || !root) return 0;
    return deletetreebelow(systemregistry(), root, subkey);
}

// size counts characters, while the registry counts bytes, two for each UTF-16 unit. The type of
// the value is not asked for, so it is not checked here.
int registry_c::getstring(const WCHAR* name, WCHAR* buffer, int size) {
    if (!name || !buffer || size <= 0 || !key_) return 0;
    DWORD bytes = static_cast<DWORD>(size) * 2;
    if (systemregistry().RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        regok)
        return 0;
    // The stored bytes need not end in a terminator (or even in a whole
    // character): complete the last unit and terminate when there is room.
    std::size_t units = (bytes + 1) / 2;
    // With 5 bytes read, units is 3 and byte 5 is set to zero to fill the third unit. An odd count
    // is below the even capacity, so this index lies inside the buffer.
    if (bytes % 2) reinterpret_cast<BYTE*>(buffer)[bytes] = 0;
    // The test for units keeps an empty value from reading in front of the buffer. Such a value
    // ends up as an empty string below.
    if (units > 0 && buffer[units - 1] == 0) return 1;
    // Three units without a terminator in a buffer of 3 give 0, although the buffer has been
    // written to.
    if (units >= static_cast<std::size_t>(size)) return 0;
    buffer[units] = 0;
    return 1;
}

int registry_c::getdword(const WCHAR* name, DWORD* value) {
    if (!name || !value || !key_) return 0;
    // The read goes into a copy, so *value changes only on success. The copy starts with the
    // caller's number, so *value must be set beforehand; a stored value shorter than a DWORD
    // replaces only its first bytes.
    DWORD read = *value;
    DWORD bytes = sizeof read;
    if (systemregistry().RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &bytes) !=
        regok)
        return 0;
    *value = read;
    return 1;
}

// A value longer than size bytes fails, and the number of bytes read is not reported.
int registry_c::getbinary(const WCHAR* name, void* buffer, int size) {
    if (!name || !buffer || size <= 0 || !key_) return 0;
    DWORD bytes = static_cast<DWORD>(size);
    return systemregistry().RegQueryValueExW(key_, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &bytes) ==
           regok;
}

int registry_c::setstring(const WCHAR* name, const WCHAR* text, int expand) {
    if (!name || !text || !key_) return 0;
    // The terminator is stored too: "ab" takes (2 + 1) * 2 = 6 bytes.
    DWORD bytes = static_cast<DWORD>((chars::len(text) + 1) * sizeof(WCHAR));
    return systemregistry().RegSetValueExW(key_, name, 0, expand ? REG_EXPAND_SZ : REG_SZ,
                                           reinterpret_cast<const BYTE*>(text), bytes) == regok;
}

int registry_c::setdword(const WCHAR* name, DWORD value) {
    if (!name || !key_) return 0;
    return systemregistry().RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                           sizeof value) == regok;
}

// A size of 0 is refused, so an empty binary value cannot be written this way.
int registry_c::setbinary(const WCHAR* name, const void* data, int size) {
    if (!name || !data || size <= 0 || !key_) return 0;
    return systemregistry().RegSetValueExW(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                                           static_cast<DWORD>(size)) == regok;
}

int registry_c::deletevalue(const WCHAR* name) {
    if (!name || !key_) return 0;
    return systemregistry().RegDeleteValueW(key_, name) == regok;
}

// Each call gives the next subkey name, and 0 ends the list. The checks of key_ and size are left
// to walk.
int registry_c::enumkey(WCHAR* buffer, int size) {
    if (!buffer) return 0;
    return walk(true, size, [&](const WCHAR* name, DWORD) {
        chars::copycut(buffer, static_cast<std::size_t>(size), chars::view(name));
        return true;
    });
}

int registry_c::enumvalue(WCHAR* buffer, int size) {
    if (!buffer) return 0;
    return walk(false, size, [&](const WCHAR* name, DWORD) {
        chars::copycut(buffer, static_cast<std::size_t>(size), chars::view(name));
        return true;
    });
}

// Entries of another type, or whose text getstring cannot deliver in datasize characters, are
// passed over and the walk goes on. name is written only for the entry returned, but data may have
// been overwritten by one passed over. A null data lists names alone.
int registry_c::enumstringvalue(WCHAR* name, int namesize, WCHAR* data, int datasize) {
    if (!name || (data && datasize <= 0)) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        if (!isstringtype(type) || (data && !getstring(found, data, datasize))) return false;
        chars::copycut(name, static_cast<std::size_t>(namesize), chars::view(found));
        return true;
    });
}

int registry_c::enumdwordvalue(WCHAR* name, int namesize, DWORD* value) {
    if (!name) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        if (!isdwordtype(type) || (value && !getdword(found, value))) return false;
        chars::copycut(name, static_cast<std::size_t>(namesize), chars::view(found));
        return true;
    });
}

// As with strings, a value too long for datasize is skipped and does not end the enumeration.
int registry_c::enumbinaryvalue(WCHAR* name, int namesize, void* data, int datasize) {
    if (!name || (data && datasize <= 0)) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        if (!isbinarytype(type) || (data && !getbinary(found, data, datasize))) return false;
        chars::copycut(name, static_cast<std::size_t>(namesize), chars::view(found));
        return true;
    });
}

}  // namespace ulvhlps
