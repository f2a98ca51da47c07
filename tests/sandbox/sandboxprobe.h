// What the sandbox tests and their child program write and read: a key of
// the suite's and one of another vendor's, in either hive.
#pragma once

#include <string>

#include "w32/registry.h"

namespace sandboxtest {

constexpr const char* kSuiteKey = "SOFTWARE\\Ulv FAX & VOICE\\Probe";
constexpr const char* kOtherKey = "SOFTWARE\\Other Vendor\\Probe";

inline bool setValue(w32::HKEY root, const char* key, const std::string& value) {
    w32::HKEY k = nullptr;
    if (w32::RegCreateKeyExA(root, key, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0) return false;
    const bool ok = w32::RegSetValueExA(k, "x", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value.c_str()),
                                        static_cast<w32::DWORD>(value.size() + 1)) == 0;
    w32::RegCloseKey(k);
    return ok;
}

}  // namespace sandboxtest
