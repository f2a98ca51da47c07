/*
 * Builds the LDAP filter for a search by escaping the text and joining a substring match on five
 * attributes to the configured filter.
 */
#include <cstdio>

#include "mapibook/ldapsource.h"

namespace mapibook {

std::string escapeFilterValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Where char is signed, the bytes of a UTF-8 sequence would be negative and pass for
        // control characters in the test below.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0 || c < 0x20 || c == 0x7F) {
            char hex[4];
            // Two hex digits follow the backslash: "a*" becomes "a\2a", which matches a real
            // asterisk.
            std::snprintf(hex, sizeof hex, "\\%02x", c);
            out += hex;
        } else out += ch;  // printable ASCII and UTF-8 sequences stand as they are
    }
    return out;
}

std::string buildLdapFilter(const std::string& configured, const std::string& search) {
    std::string base = configured.empty() ? kDefaultLdapFilter : configured;
    // A filter configured as "o=x" becomes "(o=x)", as the "&" below needs it.
    if (base.front() != '(') base = "(" + base + ")";
    if (search.empty()) return base;
    std::string v = escapeFilterValue(search);
    std::string any;
    for (const char* attr : {"cn", "sn", "givenName", "mail", "o"}) any += std::string("(") + attr + "=*" + v + "*)";
    return "(&" + base + "(|" + any + "))";
}

}  // namespace mapibook
