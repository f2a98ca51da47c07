// The registry operations in wide text and byte strings, shared by the W and
// A forms of the Reg* calls. Each returns a Windows error number. Private to
// the platform library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "w32/registry.h"

namespace w32::registry::detail {

// A subkey argument: null stays distinct from "".
struct SubKey {
    bool null = true;
    std::u16string path;
};

LONG createKey(HKEY key, const SubKey& sub, REGSAM sam, PHKEY result, LPDWORD disposition);
// sameForEmpty: a null or empty subkey gives `key` itself (RegOpenKey)
// instead of a new handle (RegOpenKeyEx).
LONG openKey(HKEY key, const SubKey& sub, REGSAM sam, PHKEY result, bool sameForEmpty);
LONG closeKey(HKEY key);
LONG queryValue(HKEY key, std::u16string_view name, DWORD* type, std::string* data);
LONG setValue(HKEY key, std::u16string_view name, DWORD type, std::string_view data);
LONG deleteValue(HKEY key, std::u16string_view name);
LONG deleteKey(HKEY key, const SubKey& sub);
LONG enumKey(HKEY key, DWORD index, std::u16string* name);
LONG enumValue(HKEY key, DWORD index, StoredValue* value);
// Every subkey name and every value of a key (for counts and maximums).
LONG keyContents(HKEY key, std::vector<std::u16string>* subkeys, std::vector<StoredValue>* values);
// The default value of a subkey, as RegQueryValue reads it.
LONG defaultValue(HKEY key, const SubKey& sub, std::string* data);
// machine: null for none.
LONG connect(const std::u16string* machine, HKEY key, PHKEY result);

// The Windows buffer contract of RegQueryValueEx for bytes.
LONG deliver(std::string_view data, LPBYTE buffer, LPDWORD size);

// Text types keep UTF-16LE bytes.
inline bool isTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
std::string wideBytes(std::u16string_view text);
std::u16string bytesWide(std::string_view bytes);  // an odd last byte is dropped

}  // namespace w32::registry::detail
