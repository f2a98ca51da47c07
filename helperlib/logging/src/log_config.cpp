/*
 * Finds the log's settings in ini files and the registry, and derives the log path and the debug
 * switch from them. Each lookup walks a fixed list of places, from the product's own registry key
 * down to a default, and the first one holding text wins. The ini files are read from the product
 * directory, or from the module's folder when none is set, so the product's places must be set
 * before the first lookup. Values travel as trimmed text whatever their stored type.
 */
#include "ulvlog/log_config.h"

#include <sys/stat.h>

#include <vector>

#include "w32/error.h"
#include "w32/folders.h"
#include "w32/module.h"
#include "w32/profile.h"
#include "w32/registry.h"
#include "w32/text.h"
#include "text16.h"

using namespace ulvlog::text16;

namespace {

bool fileexists(const std::u16string& path) {
    // (w32/file.h and w32/registry.h cannot meet in one unit: both define
    // the generic access rights.)
    struct stat st {};
    return stat(w32::text::utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An ini value; false when the file is missing or the key holds no text.
bool inivalue(const std::u16string& file, const std::u16string& section, const std::u16string& key,
              std::u16string* out) {
    if (!fileexists(file)) return false;
    std::vector<w32::WCHAR> buffer(4096);
    w32::GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", buffer.data(),
                                  static_cast<w32::DWORD>(buffer.size()), file.c_str());
    std::u16string v = trimmed(buffer.data());
    if (v.empty()) return false;
    *out = v;
    return true;
}

// Whether a setting's text is the decimal number 1: an optional '+', any
// leading zeros, then "1" ("1", "01", "+1"; not "10", "-1" or "1x").
bool readsasone(std::u16string_view v) {
    // The loop leaves the last character alone, so "00" ends as "0" and compares unequal instead
    // of running empty.
    if (!v.empty() && v.front() == u'+') v.remove_prefix(1);
    while (v.size() > 1 && v.front() == u'0') v.remove_prefix(1);
    return v == u"1";
}

}  // namespace

void ulv_log_config_c::setproductdirectory(const std::u16string& folder) { productDirectory_ = folder; }

void ulv_log_config_c::setproductregistry(const std::u16string& key, int root) {
    // The prefix written here is the one getregistryvalue takes off again. Root 2 means the
    // current user and any other number the machine; an empty key makes getsetting skip this
    // place.
    if (key.empty()) productRegistry_.clear();
    else productRegistry_ = (root == 2 ? u"HKCU\\" : u"HKLM\\") + key;
}

std::u16string ulv_log_config_c::modulefolder() {
    // Asking for the module that holds this very function finds the library's folder even when
    // another program has loaded it.
    w32::HMODULE self = w32::moduleFromAddress(reinterpret_cast<const void*>(&ulv_log_config_c::modulefolder));
    std::vector<w32::WCHAR> buffer(4096);
    w32::DWORD n = w32::GetModuleFileNameW(self, buffer.data(), static_cast<w32::DWORD>(buffer.size()));
    // A result that fills the whole buffer counts as cut off and is not used. The "/x" stands in
    // for a file name, which folderof then takes off.
    std::u16string path = n > 0 && n < buffer.size() ? std::u16string(buffer.data(), n)
                                                     : w32::text::utf8ToUtf16(w32::folders::programFolder() + "/x");
    return folderof(path);
}

std::u16string ulv_log_config_c::defaultlogfolder() {
    std::string folder = w32::folders::userData() + "/log";
    // Nothing is made inside a folder another user may change (their
    // .local made first in a shared HOME): the log is refused there when it
    // opens, and says so.
    if (w32::folders::othersCannotChange(folder)) w32::folders::makeDirs(folder, 0700);
    return w32::text::utf8ToUtf16(folder);
}

std::string ulv_log_config_c::machinelogfolder() {
    std::string folder = w32::folders::machinePath("var/log");
    // 0755 whatever the umask, with its missing parents: every user passes
    // the machine's var folder to reach the spool.
    w32::folders::makeOpenDirs(folder);
    return folder;
}

std::u16string ulv_log_config_c::settingsFolder() const {
    return productDirectory_.empty() ? modulefolder() : productDirectory_;
}

bool ulv_log_config_c::getinivalue(const char16_t* section, const std::u16string& key, std::u16string* out) const {
    return inivalue(joinpath(settingsFolder(), u"ulv_log.ini"), section ? section : u"default", key, out);
}

bool ulv_log_config_c::getregistrykeyini(std::u16string* out) const {
    return inivalue(joinpath(settingsFolder(), u"registrykey.ini"), u"registrykey", u"usekey", out);
}

bool ulv_log_config_c::getregistryvalue(const std::u16string& keyText, const std::u16string& name, int type,
                                        std::u16string* out) {
    // Lowering the key makes the prefix test ignore case. "HKCU\Soft\App" opens soft\app\config
    // under the current user; a key without a prefix is looked up under the machine root.
    std::u16string key = lowered(trimmed(keyText));
    w32::HKEY root = w32::HKEY_LOCAL_MACHINE;
    if (key.starts_with(u"hkcu\\")) {
        root = w32::HKEY_CURRENT_USER;
        key.erase(0, 5);
    } else if (key.starts_with(u"hklm\\")) {
        key.erase(0, 5);
    }
    key += u"\\config";
    w32::HKEY h = nullptr;
    if (w32::RegOpenKeyExW(root, key.c_str(), 0, w32::KEY_READ, &h) != w32::ERROR_SUCCESS) return false;
    std::vector<w32::BYTE> data(8192);
    w32::DWORD kind = 0, size = static_cast<w32::DWORD>(data.size());
    // A value larger than the 8192-byte buffer makes the query fail, and the setting then counts
    // as absent here.
    w32::LONG rc = w32::RegQueryValueExW(h, name.c_str(), nullptr, &kind, data.data(), &size);
    w32::RegCloseKey(h);
    if (rc != w32::ERROR_SUCCESS) return false;
    std::u16string v;
    if (kind == w32::REG_DWORD && size >= 4) {
        // The bytes are stored lowest first, so 01 00 00 00 becomes the text "1", the same form an
        // ini file would give.
        w32::DWORD d = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<w32::DWORD>(data[3]) << 24);
        v = w32::text::utf8ToUtf16(std::to_string(d));
    } else if ((kind == w32::REG_SZ || kind == w32::REG_EXPAND_SZ) && type != ulvlog::kSettingDword) {
        // Reads whole 16-bit units up to the first zero; an odd last byte is ignored.
        for (w32::DWORD i = 0; i + 1 < size; i += 2) {
            char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (c == 0) break;
            v += c;
        }
    } else {
        return false;
    }
    v = trimmed(v);
    if (v.empty()) return false;
    *out = v;
    return true;
}

bool ulv_log_config_c::getsetting(const std::u16string& section, const std::u16string& iniKey,
                                  const std::u16string& valueName, int type, const std::u16string& defaultValue,
                                  std::u16string* out) const {
    std::u16string root;
    // The order is the precedence: product registry, the section's regroot key, the section's ini
    // value, the same two from the default section, then registrykey.ini. A regroot whose key
    // lacks the value does not end the search.
    if (!productRegistry_.empty() && getregistryvalue(productRegistry_, valueName, type, out)) return true;
    if (getinivalue(section.c_str(), u"regroot", &root) && getregistryvalue(root, valueName, type, out)) return true;
    if (getinivalue(section.c_str(), iniKey, out)) return true;
    if (getinivalue(nullptr, u"regroot", &root) && getregistryvalue(root, valueName, type, out)) return true;
    if (getinivalue(nullptr, iniKey, out)) return true;
    if (getregistrykeyini(&root) && getregistryvalue(root, valueName, type, out)) return true;
    *out = trimmed(defaultValue);
    // The default counts as found, so the result is true on every path and callers need not test
    // it.
    return true;
}

std::u16string ulv_log_config_c::getlogpath(const std::u16string& source, const std::u16string& logName) const {
    std::u16string folder;
    std::u16string fallback = productDirectory_.empty() ? defaultlogfolder() : productDirectory_;
    getsetting(source, u"logdir", u"logdir", ulvlog::kSettingString, fallback, &folder);
    // A relative folder is not resolved against anything: "logs" is dropped and the default log
    // folder is used in its place.
    if (!folder.starts_with(u"/")) folder = defaultlogfolder();
    return joinpath(folder, logName);
}

int ulv_log_config_c::isdebug(const std::u16string& source) const {
    std::u16string v;
    // An ini value is not checked against the number type, which is why readsasone has to judge
    // the text itself.
    getsetting(source, u"debug", u"debug", ulvlog::kSettingDword, u"0", &v);
    return readsasone(v) ? 1 : 0;
}
