// Key handles and paths of the registry: what an HKEY stands for, the table
// of open keys, and walking a path inside a hive. Private to the platform
// library; the Reg* calls, the .reg text and the tool build on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "w32/registry.h"

namespace w32::registry::detail {

// What a handle names: a key of a hive, possibly reached through a fixed
// path from the hive's root (HKEY_CLASSES_ROOT = HKLM\Software\Classes).
struct KeyRef {
    std::shared_ptr<Hive> hive;
    std::int64_t id = 0;
    std::vector<std::u16string> prefix;  // walked from id when not empty
    REGSAM access = 0;                   // effective rights (generic ones mapped)
    bool predefined = false;
};

// Resolves a handle (predefined or opened). ERROR_INVALID_HANDLE when unknown.
LONG resolve(HKEY key, KeyRef* out);
// Enters an opened key into the table and returns its handle.
HKEY insertKey(KeyRef ref);
bool removeKey(HKEY key);
bool isPredefined(HKEY key);

// The rights a request stands for (GENERIC_* and MAXIMUM_ALLOWED mapped; the
// WOW64 view flags dropped).
REGSAM mapAccess(REGSAM sam);
// Rights that need a writable hive.
inline constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                       WRITE_OWNER;

// Splits a subkey path into its names and checks the limits.
// ERROR_BAD_PATHNAME for a leading '\', ERROR_INVALID_PARAMETER for a name
// longer than REG_MAX_KEY_NAME or more than REG_MAX_KEY_DEPTH levels.
LONG splitPath(std::u16string_view path, std::vector<std::u16string>* parts);

// Inside a transaction of ref.hive: the key id the reference stands for.
// With create, a missing prefix is created; without, a missing prefix gives
// ERROR_FILE_NOT_FOUND. A deleted key gives ERROR_KEY_DELETED.
LONG locate(const KeyRef& ref, bool create, std::int64_t* id);
// Inside a transaction: walks names from a key, creating missing ones when
// asked (*created tells whether any was). ERROR_FILE_NOT_FOUND otherwise.
LONG walk(Hive& hive, std::int64_t from, const std::vector<std::u16string>& parts, bool create, std::int64_t* id,
          bool* created);

}  // namespace w32::registry::detail
