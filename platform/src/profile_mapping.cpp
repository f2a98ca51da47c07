// Ini-file mapping: reading the mapping key and the registry locations it
// names.
#include "profile_mapping.h"

#include <algorithm>

#include "profile_names.h"
#include "registry_core.h"
#include "w32/error.h"
#include "w32/profile.h"
#include "w32/registry.h"

namespace w32::profile::detail {

namespace {

// Ends in a backslash so that FileMapping::find can append a bare file name: "win.ini" gives
// "...\IniFileMapping\win.ini", opened under HKEY_LOCAL_MACHINE.
constexpr char16_t kMappingRoot[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\";

// One registry value as values() lists it. A value that is not text is listed too, with an empty
// text, so callers test type before they use it.
struct Entry {
    std::u16string name;
    DWORD type = 0;
    std::u16string text;  // REG_SZ / REG_EXPAND_SZ data without its terminators
};

// An open key, closed when it goes.
class Key {
public:
    Key() = default;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Copies the path because the registry call needs a terminated string and a view may have no
    // terminator. The handle goes into h_ without closing one already there, so a Key is good for
    // one successful open or create.
    LONG open(HKEY root, std::u16string_view path, REGSAM access) {
        std::u16string p(path);
        return RegOpenKeyExW(root, p.c_str(), 0, access, &h_);
    }
    LONG create(HKEY root, std::u16string_view path, REGSAM access) {
        std::u16string p(path);
        return RegCreateKeyExW(root, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &h_, nullptr);
    }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// The data of a text value as a string. size is capped at the buffer's length, and trailing
// terminators are dropped however many were stored, so a value written without one reads the same.
std::u16string textOf(const std::vector<BYTE>& data, DWORD size) {
    std::u16string s = registry::detail::bytesWide(
        std::string_view(reinterpret_cast<const char*>(data.data()), std::min<std::size_t>(size, data.size())));
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::vector<Entry> values(HKEY key) {
    std::vector<Entry> out;
    DWORD count = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return out;
    // The longest name is counted without its terminator, hence one more character. The data gets
    // two spare bytes, room for a wide terminator.
    std::u16string name(maxName + 1, u'\0');
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = static_cast<DWORD>(name.size());
        DWORD dataLen = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG rc = RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
        // Stepping i back cancels the loop's increment, so the same value is asked for again. At
        // index 0 the unsigned i wraps round and the increment brings it back to 0.
        if (rc == ERROR_MORE_DATA) {  // changed since the count: grow and ask again
            name.resize(REG_MAX_VALUE_NAME + 1);
            data.resize(std::max<std::size_t>(data.size() * 2, dataLen + 2));
            --i;
            continue;
        }
        // The end of the list and a real failure both stop here, and what was read so far is
        // returned.
        if (rc != ERROR_SUCCESS) break;
        Entry e{name.substr(0, nameLen), type, {}};
        if (isText(type)) e.text = textOf(data, dataLen);
        out.push_back(std::move(e));
    }
    return out;
}

// The buffer holds the longest key name allowed, so unlike values() this has no need to grow and
// retry.
std::vector<std::u16string> subkeys(HKEY key) {
    std::vector<std::u16string> out;
    std::u16string name(REG_MAX_KEY_NAME + 1, u'\0');
    for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.push_back(name.substr(0, len));
    }
    return out;
}

std::u16string below(std::u16string_view path, std::u16string_view name) {
    std::u16string out(path);
    if (!out.empty() && out.back() != u'\\') out.push_back(u'\\');
    out += name;
    return out;
}

}  // namespace

// Reads flags, a three-letter root, a colon and a path. "!SYS:Vendor\App" gives alsoFile,
// HKEY_LOCAL_MACHINE and "SOFTWARE\Vendor\App"; "USR:" paths are taken from HKEY_CURRENT_USER with
// nothing put before them. Other text gives nullopt.
std::optional<Location> parseLocation(std::u16string_view text) {
    Location loc;
    for (; !text.empty(); text.remove_prefix(1)) {
        if (text.front() == u'!') loc.alsoFile = true;
        else if (text.front() == u'@') loc.registryOnly = true;
        else if (text.front() != u'#') break;  // '#': set from the file at first logon, nothing to do here
    }
    // The length test comes first because text[3] is read right after it.
    if (text.size() < 4 || text[3] != u':') return std::nullopt;
    std::u16string_view prefix = text.substr(0, 3);
    std::u16string_view rest = text.substr(4);
    while (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
    if (sameName(prefix, u"USR")) {
        loc.root = HKEY_CURRENT_USER;
        loc.path = rest;
    } else if (sameName(prefix, u"SYS")) {
        loc.root = HKEY_LOCAL_MACHINE;
        loc.path = below(u"SOFTWARE", rest);
    } else {
        return std::nullopt;
    }
    return loc;
}

// A key's own entry wins over the section's general location; null means neither exists. The
// pointer leads into this object and must not outlive it.
const Location* SectionMapping::forKey(std::u16string_view key) const {
    for (const auto& [name, loc] : perKey)
        if (sameName(name, key)) return &loc;
    return others ? &*others : nullptr;
}

std::vector<const Location*> SectionMapping::all() const {
    std::vector<const Location*> out;
    if (others) out.push_back(&*others);
    for (const auto& entry : perKey) out.push_back(&entry.second);
    return out;
}

// Looks at the general location alone: a '@' on a single key's entry does not count, and without a
// general location the answer is true.
bool SectionMapping::fileFallback() const { return !(others && others->registryOnly); }

bool SectionMapping::alsoFile() const {
    for (const Location* loc : all())
        if (loc->alsoFile) return true;
    return false;
}

// Values and subkey names are copied here once, while the contents of a subkey are read later, in
// section(). A mapping key that cannot be opened for any reason counts as no mapping.
std::optional<FileMapping> FileMapping::find(std::u16string_view baseName) {
    if (baseName.empty()) return std::nullopt;
    FileMapping m;
    m.keyPath_ = std::u16string(kMappingRoot) + std::u16string(baseName);
    Key key;
    if (key.open(HKEY_LOCAL_MACHINE, m.keyPath_, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
    for (auto& e : values(key.get())) {
        if (!isText(e.type)) continue;
        if (e.name.empty()) m.default_ = std::move(e.text);
        else m.values_.emplace_back(std::move(e.name), std::move(e.text));
    }
    m.subkeys_ = subkeys(key.get());
    return m;
}

// Tries a value named after the section, then a subkey of that name, then the unnamed default. The
// first match decides: if its text does not parse or its key does not open, the result is nullopt
// and the default is not tried.
std::optional<SectionMapping> FileMapping::section(std::u16string_view section) const {
    section = trim(section);
    SectionMapping sm;
    if (!section.empty()) {
        for (const auto& [name, text] : values_) {
            if (!sameName(name, section)) continue;
            sm.others = parseLocation(text);
            if (!sm.others) return std::nullopt;
            return sm;
        }
    }
    for (const auto& sub : subkeys_) {
        if (!sameName(sub, section)) continue;
        Key key;
        if (key.open(HKEY_LOCAL_MACHINE, below(keyPath_, sub), KEY_READ) != ERROR_SUCCESS) return std::nullopt;
        for (const auto& e : values(key.get())) {
            if (!isText(e.type)) continue;
            auto loc = parseLocation(e.text);
            // An entry that does not parse is skipped and the rest of the subkey still counts.
            if (!loc) continue;
            if (e.name.empty()) sm.others = std::move(loc);
            else sm.perKey.emplace_back(e.name, std::move(*loc));
        }
        if (!sm.others && sm.perKey.empty()) return std::nullopt;
        return sm;
    }
    if (default_) {
        sm.others = parseLocation(*default_);
        if (!sm.others) return std::nullopt;
        // The default names a parent key and the section gets a key beneath it: "USR:Software\App"
        // with section "Colors" gives "Software\App\Colors".
        sm.others->path = below(sm.others->path, section);
        sm.ownKey = true;
        return sm;
    }
    return std::nullopt;
}

// Values count when their target key exists, subkeys without such a test, and under the default
// each child key is a section, the reverse of how section() builds its path. Names are not merged,
// so one found in two sources is listed twice.
std::vector<std::u16string> FileMapping::registrySections() const {
    std::vector<std::u16string> out;
    for (const auto& [name, text] : values_)
        if (auto loc = parseLocation(text); loc && keyExists(*loc)) out.push_back(name);
    for (const auto& sub : subkeys_) out.push_back(sub);
    if (default_) {
        if (auto loc = parseLocation(*default_)) {
            Key key;
            if (key.open(loc->root, loc->path, KEY_READ) == ERROR_SUCCESS)
                for (auto& name : subkeys(key.get())) out.push_back(std::move(name));
        }
    }
    return out;
}

std::optional<std::u16string> readString(const Location& at, std::u16string_view name) {
    Key key;
    if (key.open(at.root, at.path, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    std::u16string n(name);
    DWORD type = 0, size = 0;
    // This first call asks for type and size without fetching data, so a value that is not text is
    // turned down before a buffer is made.
    if (RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !isText(type))
        return std::nullopt;
    std::vector<BYTE> data(size + 2);
    size = static_cast<DWORD>(data.size());
    if (RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    return textOf(data, size);
}

// A key that cannot be opened gives the same empty list as one without named text values.
std::vector<std::pair<std::u16string, std::u16string>> readStrings(const Location& at) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    Key key;
    if (key.open(at.root, at.path, KEY_QUERY_VALUE) != ERROR_SUCCESS) return out;
    for (auto& e : values(key.get()))
        if (isText(e.type) && !e.name.empty()) out.emplace_back(std::move(e.name), std::move(e.text));
    return out;
}

// Tests by opening, so a key that denies query access counts as absent.
bool keyExists(const Location& at) {
    Key key;
    return key.open(at.root, at.path, KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

// Creates the key when missing. The value becomes REG_SZ even where it was REG_EXPAND_SZ before.
LONG writeString(const Location& at, std::u16string_view name, std::u16string_view value) {
    Key key;
    if (LONG rc = key.create(at.root, at.path, KEY_SET_VALUE); rc != ERROR_SUCCESS) return rc;
    std::string data = registry::detail::wideBytes(value);
    data.append(2, '\0');  // REG_SZ keeps its terminator
    std::u16string n(name);
    return RegSetValueExW(key.get(), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// Opens rather than creates, so deleting never leaves a new key behind. A missing key or value is
// success, since the wanted state is already there.
LONG deleteString(const Location& at, std::u16string_view name) {
    Key key;
    LONG rc = key.open(at.root, at.path, KEY_SET_VALUE);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    std::u16string n(name);
    rc = RegDeleteValueW(key.get(), n.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? static_cast<LONG>(ERROR_SUCCESS) : rc;
}

// Acts on the whole key, not one value, so at must not name a key that other sections share. A
// missing key is success, as in deleteString.
LONG deleteSectionKey(const Location& at) {
    LONG rc = registry::deleteTree(at.root, std::u16string(at.path).c_str());
    return rc == ERROR_FILE_NOT_FOUND ? static_cast<LONG>(ERROR_SUCCESS) : rc;
}

}  // namespace w32::profile::detail
