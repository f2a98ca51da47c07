// registry_c's narrow overloads: names and texts converted from the ANSI code
// page to UTF-16 for the wide operations, text results converted back and
// cut to the caller's size in bytes.
#include <string>

#include "chars.h"
#include "registry_walk.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace ulvhlps {

using namespace w32;

namespace {

std::u16string wide(const char* text) { return text::toWide(chars::view(text), CP_ACP); }

// The ANSI form of a name if it fits size bytes with its terminator.
bool narrowfits(const WCHAR* name, char* out, int size) {
    std::string s = text::fromWide(chars::view(name), CP_ACP);
    if (s.size() + 1 > static_cast<std::size_t>(size)) return false;
    chars::copycut(out, static_cast<std::size_t>(size), std::string_view(s));
    return true;
}

}  // namespace

int registry_c::open(const char* subkey, int access, const char* computer) {
    if (!subkey) return 0;
    std::u16string c = wide(computer);
    return open(wide(subkey).c_str(), access, computer ? c.c_str() : nullptr);
}

int registry_c::deletekey(const char* subkey) { return subkey ? deletekey(wide(subkey).c_str()) : 0; }

int registry_c::deletetree(const char* subkey) { return subkey ? deletetree(wide(subkey).c_str()) : 0; }

int registry_c::getstringansi(const WCHAR* name, char* buffer, int size) {
    if (!name || !buffer || size <= 0) return 0;
    std::u16string scratch(static_cast<std::size_t>(size), u'\0');
    if (!getstring(name, scratch.data(), size)) return 0;
    std::string s = text::fromWide(chars::view(scratch.c_str()), CP_ACP);
    chars::copycut(buffer, static_cast<std::size_t>(size), std::string_view(s));
    return 1;
}

int registry_c::getstring(const char* name, char* buffer, int size) {
    return name ? getstringansi(wide(name).c_str(), buffer, size) : 0;
}

int registry_c::getdword(const char* name, DWORD* value) { return name ? getdword(wide(name).c_str(), value) : 0; }

int registry_c::getbinary(const char* name, void* buffer, int size) {
    return name ? getbinary(wide(name).c_str(), buffer, size) : 0;
}

int registry_c::setstring(const char* name, const char* text, int expand) {
    return name && text ? setstring(wide(name).c_str(), wide(text).c_str(), expand) : 0;
}

int registry_c::setdword(const char* name, DWORD value) { return name ? setdword(wide(name).c_str(), value) : 0; }

int registry_c::setbinary(const char* name, const void* data, int size) {
    return name ? setbinary(wide(name).c_str(), data, size) : 0;
}

int registry_c::deletevalue(const char* name) { return name ? deletevalue(wide(name).c_str()) : 0; }

// A name whose ANSI form does not fit is passed over like one whose UTF-16
// form does not (an ANSI name never has fewer bytes than UTF-16 units).
int registry_c::enumkey(char* buffer, int size) {
    if (!buffer) return 0;
    return walk(true, size, [&](const WCHAR* name, DWORD) { return narrowfits(name, buffer, size); });
}

int registry_c::enumvalue(char* buffer, int size) {
    if (!buffer) return 0;
    return walk(false, size, [&](const WCHAR* name, DWORD) { return narrowfits(name, buffer, size); });
}

int registry_c::enumstringvalue(char* name, int namesize, char* data, int datasize) {
    if (!name || (data && datasize <= 0)) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        return isstringtype(type) && narrowfits(found, name, namesize) &&
               (!data || getstringansi(found, data, datasize));
    });
}

int registry_c::enumdwordvalue(char* name, int namesize, DWORD* value) {
    if (!name) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        return isdwordtype(type) && narrowfits(found, name, namesize) && (!value || getdword(found, value));
    });
}

int registry_c::enumbinaryvalue(char* name, int namesize, void* data, int datasize) {
    if (!name || (data && datasize <= 0)) return 0;
    return walk(false, namesize, [&](const WCHAR* found, DWORD type) {
        return isbinarytype(type) && narrowfits(found, name, namesize) && (!data || getbinary(found, data, datasize));
    });
}

}  // namespace ulvhlps
