// Where the contacts are: values of the current user's key
// "SOFTWARE\Ulv FAX & VOICE\Brevonix client" (see docs/MAPIBOOK.md).
#pragma once

#include <string>

namespace mapibook {

inline constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";
inline constexpr const char16_t* kValueVCardPath = u"ContactsPath";            // a .vcf file or a folder of them
inline constexpr const char16_t* kValueLdapUri = u"ContactsLdapUri";           // ldap:// or ldaps://host[:port]
inline constexpr const char16_t* kValueLdapBase = u"ContactsLdapBase";         // search base DN
inline constexpr const char16_t* kValueLdapFilter = u"ContactsLdapFilter";     // optional, replaces the default
inline constexpr const char16_t* kValueLdapBindDn = u"ContactsLdapBindDn";     // optional; anonymous without
inline constexpr const char16_t* kValueLdapPassword = u"ContactsLdapPassword"; // scrambled like the suite's passwords

struct SourceSettings {
    std::string vcardPath;  // UTF-8; empty: no vCard source
    std::string ldapUri;    // empty: no directory source
    std::string ldapBase;
    std::string ldapFilter;
    std::string ldapBindDn;
    std::string ldapPassword;  // plain, after unscrambling
};

// Reads the values; missing ones stay empty.
SourceSettings readSourceSettings();

}  // namespace mapibook
