// Seeds product keys into the sandbox's machine hive.
#pragma once

#include <string>

#include "w32/registry.h"

namespace vertest {

// Creates or opens the key in the constructor and closes it in the destructor. The setters return
// the object, so a temporary can be filled in one statement and is closed at its end.
class ProductKey {
public:
    explicit ProductKey(const char* path) {
        w32::RegCreateKeyExA(w32::HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &key_,
                             nullptr);
    }
    ~ProductKey() {
        if (key_) w32::RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    ProductKey(const ProductKey&) = delete;
    ProductKey& operator=(const ProductKey&) = delete;

    bool ok() const { return key_ != nullptr; }
    ProductKey& text(const char16_t* name, const std::u16string& value) {
        // The size is in bytes and includes the closing zero: "16" is stored as six.
        w32::RegSetValueExW(key_, name, 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value.c_str()),
                            static_cast<w32::DWORD>((value.size() + 1) * sizeof(char16_t)));
        return *this;
    }
    ProductKey& number(const char16_t* name, w32::DWORD value) {
        w32::RegSetValueExW(key_, name, 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&value), sizeof value);
        return *this;
    }

private:
    w32::HKEY key_ = nullptr;
};

}  // namespace vertest
