/*
 * Turns an HKEY into a hive and a key id, and walks subkey paths from there. resolve gives a
 * KeyRef for a predefined value or for an entry of the process-wide handle table, which insertKey
 * and removeKey change under one mutex. A path is cut and checked by splitPath before walk follows
 * it. Inside a transaction, locate turns the KeyRef into the id the hive calls need. The functions
 * in the outer namespace translate between root keys and their names or files.
 */
#include "registry_keys.h"

#include <mutex>
#include <unordered_map>

#include "w32/error.h"

namespace w32::registry::detail {

namespace {

// Open keys. Values are multiples of four counting up from 0x1000 and never
// come near the predefined values 0x8000000x.
struct KeyTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, KeyRef> keys;
    std::uintptr_t next = 0x1000;
};

KeyTable& table() {
    static KeyTable* t = new KeyTable;  // outlives static destructors of callers
    return *t;
}

// The index 0..6 of a predefined key, or -1. Only the low 32 bits count, so
// a value that went through a 32-bit variable still matches.
int predefinedIndex(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    std::uint32_t high = static_cast<std::uint32_t>(v >> 32);
    std::uint32_t low = static_cast<std::uint32_t>(v);
    // A 32-bit value may come back zero-extended or sign-extended: 0x80000002 and
    // 0xFFFFFFFF80000002 both give 2.
    if (high != 0 && high != 0xFFFFFFFFu) return -1;
    if (low < 0x80000000u || low > 0x80000006u) return -1;
    return static_cast<int>(low - 0x80000000u);
}

struct RootName {
    HKEY key;
    const char16_t* longName;
    const char16_t* shortName;
};

// Five of the seven predefined keys: parseKeyPath refuses the other two, although rootName can
// name them.
const RootName kRoots[] = {
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"HKLM"}, {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER", u"HKCU"},
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"HKCR"},   {HKEY_USERS, u"HKEY_USERS", u"HKU"},
    {HKEY_CURRENT_CONFIG, u"HKEY_CURRENT_CONFIG", u"HKCC"},
};

bool sameFold(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && fold(a) == fold(b); }

}  // namespace

bool isPredefined(HKEY key) { return predefinedIndex(key) >= 0; }

// Hands out a copy, whose shared pointer keeps the hive alive even if another thread closes the
// handle meanwhile. A predefined key keeps id 0, which keyExists accepts as the hive's root.
LONG resolve(HKEY key, KeyRef* out) {
    *out = KeyRef{};
    switch (predefinedIndex(key)) {
        case 0:  // HKEY_CLASSES_ROOT
            out->hive = currentHive(Hive::Kind::machine);
            // Not looked up here: locate walks it later, inside a transaction, and can create it.
            out->prefix = {u"Software", u"Classes"};
            break;
        case 1: out->hive = currentHive(Hive::Kind::user); break;
        case 2: out->hive = currentHive(Hive::Kind::machine); break;
        case -1: {
            auto& t = table();
            std::lock_guard<std::mutex> lock(t.mutex);
            auto it = t.keys.find(reinterpret_cast<std::uintptr_t>(key));
            if (it == t.keys.end()) return static_cast<LONG>(ERROR_INVALID_HANDLE);
            *out = it->second;
            // Returns early so that the rights stored with the handle are not overwritten by the
            // full access below.
            return static_cast<LONG>(ERROR_SUCCESS);
        }
        // The remaining roots share one hive without a database: lookups find nothing and changes
        // are denied.
        default: out->hive = currentHive(Hive::Kind::empty); break;
    }
    out->access = KEY_ALL_ACCESS;
    out->predefined = true;
    return static_cast<LONG>(ERROR_SUCCESS);
}

HKEY insertKey(KeyRef ref) {
    // The reference may have been copied from a predefined key, and the new handle is not one.
    ref.predefined = false;
    auto& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t v = t.next;
    t.next += 4;
    // Wraps before the predefined range. Until then, after some 536 million handles, no value is
    // used twice, so a closed handle stays invalid instead of naming another key. After it, the
    // loop below skips values still open.
    if (t.next >= 0x7FFFFFF0u) t.next = 0x1000;
    while (t.keys.count(v)) {
        v = t.next;
        t.next += 4;
    }
    t.keys.emplace(v, std::move(ref));
    return reinterpret_cast<HKEY>(v);
}

bool removeKey(HKEY key) {
    auto& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.keys.erase(reinterpret_cast<std::uintptr_t>(key)) > 0;
}

REGSAM mapAccess(REGSAM sam) {
    REGSAM r = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (r & (GENERIC_ALL | MAXIMUM_ALLOWED)) r |= KEY_ALL_ACCESS;
    if (r & GENERIC_READ) r |= KEY_READ;
    if (r & GENERIC_WRITE) r |= KEY_WRITE;
    if (r & GENERIC_EXECUTE) r |= KEY_EXECUTE;
    // The generic bits go last because the tests above read them. GENERIC_READ | KEY_SET_VALUE
    // ends as KEY_READ | KEY_SET_VALUE.
    return r & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
}

LONG splitPath(std::u16string_view path, std::vector<std::u16string>* parts) {
    parts->clear();
    if (!path.empty() && path.front() == u'\\') return static_cast<LONG>(ERROR_BAD_PATHNAME);
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find(u'\\', i);
        if (j == std::u16string_view::npos) j = path.size();
        if (j > i) {
            if (j - i > REG_MAX_KEY_NAME) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
            parts->emplace_back(path.substr(i, j - i));
            if (parts->size() > REG_MAX_KEY_DEPTH) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        }
        i = j + 1;
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Sets *id only when the whole path was walked; no names give `from` itself. Keys made before a
// failure remain until the transaction rolls back, so its body must return the error.
LONG walk(Hive& hive, std::int64_t from, const std::vector<std::u16string>& parts, bool create, std::int64_t* id,
          bool* created) {
    std::int64_t cur = from;
    if (created) *created = false;
    for (const auto& name : parts) {
        std::int64_t next = 0;
        LONG r = hive.findChild(cur, name, &next);
        if (r == static_cast<LONG>(ERROR_FILE_NOT_FOUND) && create) {
            r = hive.createChild(cur, name, &next);
            if (r == static_cast<LONG>(ERROR_SUCCESS) && created) *created = true;
        }
        if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
        cur = next;
    }
    *id = cur;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG locate(const KeyRef& ref, bool create, std::int64_t* id) {
    // A handle outlives its deleted key. Ids are AUTOINCREMENT and not reused, so it cannot come
    // to mean a newer key.
    if (!ref.hive->keyExists(ref.id)) return static_cast<LONG>(ERROR_KEY_DELETED);
    if (ref.prefix.empty()) {
        *id = ref.id;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    return walk(*ref.hive, ref.id, ref.prefix, create, id, nullptr);
}

}  // namespace w32::registry::detail

namespace w32::registry {

bool parseKeyPath(std::u16string_view path, HKEY* root, std::u16string* subkey) {
    size_t slash = path.find(u'\\');
    std::u16string_view head = path.substr(0, slash);
    for (const auto& r : detail::kRoots) {
        if (detail::sameFold(head, r.longName) || detail::sameFold(head, r.shortName)) {
            *root = r.key;
            subkey->assign(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1));
            while (!subkey->empty() && subkey->back() == u'\\') subkey->pop_back();
            return true;
        }
    }
    return false;
}

// HKEY_CLASSES_ROOT lies inside the machine hive, hence the same file. Asking may open the hive;
// other roots and opened handles give an empty string.
std::string hiveFile(HKEY root) {
    switch (detail::predefinedIndex(root)) {
        case 0:
        case 2: return detail::currentHive(detail::Hive::Kind::machine)->path();
        case 1: return detail::currentHive(detail::Hive::Kind::user)->path();
        default: return {};
    }
}

bool namesEqual(std::u16string_view a, std::u16string_view b) { return detail::sameFold(a, b); }

std::u16string rootName(HKEY root) {
    int index = detail::predefinedIndex(root);
    // Indexed by predefinedIndex, so the order must follow the key values: 0x80000005 gives
    // HKEY_CURRENT_CONFIG.
    static const char16_t* const kNames[] = {u"HKEY_CLASSES_ROOT",     u"HKEY_CURRENT_USER",   u"HKEY_LOCAL_MACHINE",
                                             u"HKEY_USERS",            u"HKEY_PERFORMANCE_DATA", u"HKEY_CURRENT_CONFIG",
                                             u"HKEY_DYNAMIC_DATA"};
    return index < 0 ? std::u16string() : std::u16string(kNames[index]);
}

}  // namespace w32::registry
