// Ini-file mapping: HKLM "...\IniFileMapping\<file>" names the registry
// image "SYS:Ulv FAX & VOICE\<product>\Configuration Mappings\<file>", so
// that the profile functions of every program read and write that file in
// the machine's registry.
#include <cstring>
#include <string>

#include "bxsetuphlp/exports.h"
#include "ulvhlps/registry.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace {

using ulvhlps::registry_c;

constexpr const char* kMappingRoot = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\";

std::string without(const std::string& text, const char* set) {
    std::string out;
    for (char c : text)
        if (!std::strchr(set, c)) out += c;
    return out;
}

bool bounded(const char* text, std::size_t limit) { return text && strnlen(text, limit + 1) <= limit; }

// Product P and lower-case file name F; false when the arguments do not name an ini file.
bool names(const char* product, const char* path, std::string& p, std::string& f) {
    if (!bounded(product, 256) || !bounded(path, 256)) return false;
    p = without(product, "\\/");
    std::string whole = path;
    std::size_t slash = whole.find_last_of("\\/");
    f = without(slash == std::string::npos ? whole : whole.substr(slash + 1), "\\/");
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t dot = f.rfind('.');
    return dot != std::string::npos && f.substr(dot + 1) == "ini";
}

std::string datakey(const std::string& p, const std::string& f) {
    return "SOFTWARE\\Ulv FAX & VOICE\\" + p + "\\Configuration Mappings\\" + f;
}

void reload(const std::string& f) {
    std::u16string wide = w32::text::toWide(f);
    w32::WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide.c_str());
}

bool exists(const std::string& key) {
    registry_c reg;
    return reg.open(key.c_str(), registry_c::readaccess) != 0;
}

}  // namespace

int bxsetuphlp_add_ini_mapping(const char* product, const char* inipath) {
    std::string p, f;
    if (!names(product, inipath, p, f)) return 0;
    {
        registry_c reg;
        if (!reg.open((kMappingRoot + f).c_str(), registry_c::readwriteaccess)) return 0;
        std::string target = "SYS:Ulv FAX & VOICE\\" + p + "\\Configuration Mappings\\" + f;
        if (!reg.setstring("", target.c_str(), 0)) return 0;
    }
    {
        registry_c reg;
        if (!reg.open(datakey(p, f).c_str(), registry_c::readwriteaccess)) return 0;
    }
    reload(f);
    return 1;
}

int bxsetuphlp_del_ini_mapping(const char* product, const char* inipath) {
    std::string p, f;
    if (!names(product, inipath, p, f)) return 0;
    registry_c reg;
    std::string mapping = kMappingRoot + f, data = datakey(p, f);
    reg.deletetree(mapping.c_str());
    reg.deletetree(data.c_str());
    // A key without subkeys goes by the plain deletion.
    if (exists(mapping)) reg.deletekey(mapping.c_str());
    if (exists(data)) reg.deletekey(data.c_str());
    reload(f);
    // A key that could not be deleted leaves the mapping (or its data) in
    // force: that is a failure, whereas a mapping that was never there is not.
    return exists(mapping) || exists(data) ? 0 : 1;
}
