// Service descriptions in the machine's registry.
#include "ulvhlps/servicedescription.h"

#include <cstring>
#include <string>

#include "ansicut.h"
#include "w32/error.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

// Reads and writes a service's Description value under its key in the local machine's registry, in
// wide and narrow forms. Reading fetches the whole text first and then cuts it to the caller's
// buffer; the narrow forms convert through the ANSI code page. Results are 1 or 0: a registry
// failure also sets the last error, while a null pointer or zero size returns 0 without touching
// it.
std::u16string keyof(const w32::WCHAR* service) {
    return u"SYSTEM\\CurrentControlSet\\Services\\" + std::u16string(w32::text::view(service));
}

// Returns 0 so that callers can report failure in one statement; readdescription turns it into
// false.
int failwith(w32::LONG code) {
    w32::SetLastError(static_cast<w32::DWORD>(code));
    return 0;
}

// The value's text without its terminators, or false with the last error set.
bool readdescription(const w32::WCHAR* service, std::u16string& out) {
    w32::HKEY key = nullptr;
    w32::LONG r = w32::RegOpenKeyExW(w32::HKEY_LOCAL_MACHINE, keyof(service).c_str(), 0, w32::KEY_READ, &key);
    if (r != 0) return failwith(r);
    w32::DWORD type = 0, bytes = 0;
    r = w32::RegQueryValueExW(key, u"Description", nullptr, &type, nullptr, &bytes);
    // The size is in bytes and is rounded up to whole units: 7 bytes give room for 4. An empty
    // value skips the second query.
    std::u16string data((bytes + 1) / 2, u'\0');
    if (r == 0 && bytes) r = w32::RegQueryValueExW(key, u"Description", nullptr, &type,
                                                   reinterpret_cast<w32::BYTE*>(data.data()), &bytes);
    w32::RegCloseKey(key);
    if (r != 0) return failwith(r);
    if (type != w32::REG_SZ && type != w32::REG_EXPAND_SZ) return failwith(w32::ERROR_INVALID_DATA);
    data.resize(bytes / 2);
    // The view stops at the first terminator, so it does not matter whether the stored value had
    // one, several or none.
    out.assign(w32::text::view(data.c_str()));
    return true;
}

}  // namespace

int hlp_service::getservicedescriptionw(const w32::WCHAR* service, w32::WCHAR* buffer, w32::DWORD size) {
    if (!service || !buffer || !size) return 0;
    std::u16string text;
    if (!readdescription(service, text)) return 0;
    // size counts the terminator, so 10 leaves room for 9 units. A cut text still returns 1.
    std::size_t n = w32::text::utf16CutLength(text, size - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
    return 1;
}

int hlp_service::getservicedescription(const char* service, char* buffer, w32::DWORD size) {
    if (!service || !buffer || !size) return 0;
    std::u16string text;
    if (!readdescription(w32::text::toWide(service, w32::CP_ACP).c_str(), text)) return 0;
    // Here the room is counted in bytes of the converted text.
    std::string a = detail::ansiprefix(text, size - 1);
    std::memcpy(buffer, a.data(), a.size());
    buffer[a.size()] = 0;
    return 1;
}

int hlp_service::setservicedescriptionw(const w32::WCHAR* service, const w32::WCHAR* text) {
    if (!service || !text) return 0;
    w32::HKEY key = nullptr;
    // Opens the key or creates it if it is absent, so a description can be stored for a service
    // that has no key yet.
    w32::LONG r = w32::RegCreateKeyExW(w32::HKEY_LOCAL_MACHINE, keyof(service).c_str(), 0, nullptr, 0,
                                       w32::KEY_WRITE, nullptr, &key, nullptr);
    if (r != 0) return failwith(r);
    std::u16string value(w32::text::view(text));
    // The byte count includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    r = w32::RegSetValueExW(key, u"Description", 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(value.c_str()),
                            static_cast<w32::DWORD>((value.size() + 1) * sizeof(char16_t)));
    w32::RegCloseKey(key);
    return r == 0 ? 1 : failwith(r);
}

int hlp_service::setservicedescription(const char* service, const char* text) {
    if (!service || !text) return 0;
    return setservicedescriptionw(w32::text::toWide(service, w32::CP_ACP).c_str(),
                                  w32::text::toWide(text, w32::CP_ACP).c_str());
}

}  // namespace ulvhlps
