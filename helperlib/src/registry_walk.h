// Private: the walk behind registry_c's seven enumerations.
#pragma once

#include <string>

#include "ulvhlps/registry.h"
#include "w32/error.h"
#include "w32/registry.h"

namespace ulvhlps {

// Registry results are LONG, the error numbers DWORD.
inline constexpr w32::LONG regok = static_cast<w32::LONG>(w32::ERROR_SUCCESS);
inline constexpr w32::LONG regmoredata = static_cast<w32::LONG>(w32::ERROR_MORE_DATA);

// From the enumeration index on, names the subkeys (keys) or values one by
// one into a scratch of namesize characters and calls accept(name, type);
// returns 1 at the first entry it accepts. Every entry looked at moves the
// index on, also one whose name does not fit (so no caller sticks on it).
// The end of the list, or any other failure, gives 0 and leaves the index.
template <class Accept>
int registry_c::walk(bool keys, int namesize, Accept accept) {
    if (!key_ || namesize <= 0) return 0;
    std::u16string name(static_cast<std::size_t>(namesize), u'\0');
    for (;;) {
        ISystemRegistry& sys = systemregistry();
        w32::DWORD length = static_cast<w32::DWORD>(namesize);
        w32::DWORD type = w32::REG_NONE;
        w32::LONG r = keys ? sys.RegEnumKeyExW(key_, index_, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
                           : sys.RegEnumValueW(key_, index_, name.data(), &length, nullptr, &type, nullptr, nullptr);
        if (r != regok && r != regmoredata) return 0;
        ++index_;
        if (r != regok) continue;
        if (length < static_cast<w32::DWORD>(namesize)) name[length] = u'\0';
        if (accept(static_cast<const w32::WCHAR*>(name.c_str()), type)) return 1;
    }
}

// The value types each typed enumeration returns.
inline bool isstringtype(w32::DWORD t) { return t == w32::REG_SZ || t == w32::REG_EXPAND_SZ || t == w32::REG_MULTI_SZ; }
inline bool isdwordtype(w32::DWORD t) { return t == w32::REG_DWORD || t == w32::REG_DWORD_BIG_ENDIAN; }
inline bool isbinarytype(w32::DWORD t) { return t == w32::REG_BINARY; }

}  // namespace ulvhlps
