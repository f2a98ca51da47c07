/*
 * Reads the settings of the contact sources from the current user's registry key. If the key
 * cannot be opened, the defaults are returned; a value that cannot be read becomes an empty
 * string.
 */
#include "mapibook/settings.h"

#include <vector>

#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/text.h"

namespace mapibook {
namespace {

std::string readString(ulvhlps::registry_c& key, const char16_t* name) {
    std::vector<w32::WCHAR> buffer(8192, u'\0');
    if (!key.getstring(name, buffer.data(), static_cast<int>(buffer.size()))) return {};
    // Ensures a terminator for the view below, so at most 8191 units are kept.
    buffer.back() = u'\0';
    return w32::text::utf16ToUtf8(w32::text::view(buffer.data()));
}

}  // namespace

SourceSettings readSourceSettings() {
    SourceSettings s;
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    if (!key.open(kSettingsKey, ulvhlps::registry_c::readaccess)) return s;
    s.vcardPath = readString(key, kValueVCardPath);
    s.ldapUri = readString(key, kValueLdapUri);
    s.ldapBase = readString(key, kValueLdapBase);
    s.ldapFilter = readString(key, kValueLdapFilter);
    s.ldapBindDn = readString(key, kValueLdapBindDn);
    std::string scrambled = readString(key, kValueLdapPassword);
    if (!scrambled.empty()) {
        // Half the scrambled length plus a terminator: 20 characters give 11 bytes. If
        // unscrambling fails, the password keeps its default.
        std::vector<char> plain(scrambled.size() / 2 + 1, '\0');
        if (ulvhlps::hlp_scrambler::unscramblestring(scrambled.c_str(), plain.data())) s.ldapPassword = plain.data();
    }
    return s;
}

}  // namespace mapibook
