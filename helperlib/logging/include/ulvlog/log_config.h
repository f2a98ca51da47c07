// ulv_log_config_c: where a log's settings come from.
//
// Settings ("logdir", "debug", or any other name) are looked up, first
// non-empty value wins:
//   1. the product registry key (when set): its subkey "config";
//   2. ulv_log.ini, section of the source, key "regroot": that key's "config";
//   3. ulv_log.ini, section of the source, the setting's own key;
//   4. ulv_log.ini, section "default", key "regroot": that key's "config";
//   5. ulv_log.ini, section "default", the setting's own key;
//   6. registrykey.ini, section "registrykey", key "usekey": that key's "config";
//   7. the default.
// Both ini files live in the product directory, or in the folder of the
// module that contains the library when no product directory is known.
// Values are trimmed; an empty value counts as missing. Registry key texts
// are "hkcu\<key>", "hklm\<key>" (any case) or a key under HKLM.
#pragma once

#include <string>

#include "w32/types.h"

namespace ulvlog {
inline constexpr int kSettingString = 1;  // REG_SZ
inline constexpr int kSettingDword = 4;   // REG_DWORD
}  // namespace ulvlog

class ulv_log_config_c {
public:
    ulv_log_config_c() = default;
    virtual ~ulv_log_config_c() = default;

    // The folder of the settings files (and default log folder); may be empty.
    void setproductdirectory(const std::u16string& folder);
    // root 2 (HKEY_CURRENT_USER) or 3 (HKEY_LOCAL_MACHINE); an empty key clears it.
    void setproductregistry(const std::u16string& key, int root);

    // ulv_log.ini: section (null: "default"), key. True when the file exists
    // and the key holds text.
    bool getinivalue(const char16_t* section, const std::u16string& key, std::u16string* out) const;
    // registrykey.ini [registrykey] usekey.
    bool getregistrykeyini(std::u16string* out) const;
    // The value of a registry key text's "config" subkey (type 1 or 4; a
    // DWORD becomes decimal text).
    static bool getregistryvalue(const std::u16string& keyText, const std::u16string& name, int type,
                                 std::u16string* out);
    // The lookup above; always true (the default is the last step).
    bool getsetting(const std::u16string& section, const std::u16string& iniKey, const std::u16string& valueName,
                    int type, const std::u16string& defaultValue, std::u16string* out) const;
    // The list form's log path: "logdir" (default: the product directory, or
    // the default log folder) + "/" + name; a folder that is not absolute
    // gives the default log folder.
    std::u16string getlogpath(const std::u16string& source, const std::u16string& logName) const;
    // 1 when the setting "debug" reads as the number 1.
    int isdebug(const std::u16string& source) const;

    const std::u16string& productdirectory() const { return productDirectory_; }

    // The folder that holds the library's module (settings files are read
    // there when no product directory is known).
    static std::u16string modulefolder();
    // Where logs go that would be written beside the module on Windows: the
    // program folder is read-only here, so the user's data folder
    // (userData()/log, created private on demand, but not inside a folder
    // another user may change).
    static std::u16string defaultlogfolder();
    // The machine's log folder (/var/log, $ULV_ROOT/var/log in a sandbox),
    // made 0755 whatever the umask when missing: the machine owner's
    // programs log there, never under a home that someone else (cupsd,
    // sudo) chose for them.
    static std::string machinelogfolder();

private:
    std::u16string settingsFolder() const;

    std::u16string productDirectory_;
    std::u16string productRegistry_;  // "HKCU\..." / "HKLM\..." or empty
};
