/*
 * Builds the contact sources that the settings name, the vCard one before LDAP; with neither path
 * nor URI set the list is empty.
 */
#include "mapibook/ldapsource.h"
#include "mapibook/source.h"
#include "mapibook/vcardsource.h"

namespace mapibook {

std::vector<std::unique_ptr<ContactSource>> configuredSources(const SourceSettings& settings) {
    std::vector<std::unique_ptr<ContactSource>> sources;
    if (!settings.vcardPath.empty()) sources.push_back(std::make_unique<VCardSource>(settings.vcardPath));
    if (!settings.ldapUri.empty()) sources.push_back(std::make_unique<LdapSource>(settings));
    return sources;
}

}  // namespace mapibook
