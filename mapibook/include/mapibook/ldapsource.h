// Contacts from an LDAP directory (libldap): persons (inetOrgPerson and
// kin) and groups (groupOfNames, groupOfUniqueNames) below a base DN,
// searched by the picker's search text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mapibook/source.h"

typedef struct ldap LDAP;
typedef struct ldapmsg LDAPMessage;
struct ldap_conncb;

namespace mapibook {

// RFC 4515 escaping of an assertion value: '*', '(', ')', '\' and NUL (and
// every byte that is not printable ASCII) become "\" and two hex digits.
std::string escapeFilterValue(std::string_view value);

// The search filter: the configured filter (or the default one for persons
// and groups), and with a search text the text as a substring of cn, sn,
// givenName, mail or o.
inline constexpr const char* kDefaultLdapFilter =
    "(|(objectClass=inetOrgPerson)(objectClass=organizationalPerson)(objectClass=groupOfNames)"
    "(objectClass=groupOfUniqueNames))";
std::string buildLdapFilter(const std::string& configured, const std::string& search);

// The attributes asked of each entry.
const std::vector<const char*>& ldapAttributes();

// One entry (its DN and its attributes, names in any case, values UTF-8).
using LdapAttributes = std::map<std::string, std::vector<std::string>>;
Contact contactFromLdap(const std::string& dn, const LdapAttributes& attributes, const std::string& origin);

// The authorities a directory's certificate is checked against: those of
// the machine's library configuration (confFile, root's), or the ones the
// environment names (LDAPTLS_CACERT, LDAPTLS_CACERTDIR). No ldaprc file
// counts: the current folder's may be another user's.
struct LdapTrust {
    std::string caFile;
    std::string caDir;
};
LdapTrust machineLdapTrust(const std::string& confFile);

class LdapSource : public ContactSource {
public:
    static constexpr int kSizeLimit = 2000;
    static constexpr int kTimeoutSeconds = 10;

    explicit LdapSource(SourceSettings settings) : s_(std::move(settings)) {}
    ~LdapSource() override;
    LdapSource(const LdapSource&) = delete;
    LdapSource& operator=(const LdapSource&) = delete;

    std::string name() const override { return s_.ldapUri; }
    // The URI is well formed (ldap, ldaps or ldapi); nothing is sent.
    bool readable() const override;
    bool searches() const override { return true; }
    bool read(const std::string& search, ContactBook& book, std::string& error) override;
    // Reads the entry of a member DN; a failure other than "no such entry"
    // is tried once more on a fresh connection.
    Lookup lookup(const std::string& reference, Contact& member, std::string& error) override;
    // Ends the request in progress at once when it has a connection (its
    // socket is shut), else when the connect gives up (its time-out).
    void stop() override;

    // What the connection's socket saw (the socket layer counts it): whether
    // a failed handshake met a directory that answered and stayed, so that
    // this side refused it.
    struct SocketTap {
        int fd = -1;
        std::atomic<std::uint64_t> received{0};
        std::atomic<bool> closed{false};  // the directory ended or reset it
    };
    // The connection's socket, from the library's connect callback, and the
    // tap its layer writes to; public for that callback only.
    SocketTap* attach(int fd);
    void detach();

private:
    // One connection for the source's life, bound on first use.
    bool connect(std::string& error);
    // How a failed search ended: given up by the user, or the directory has
    // no entry at the base.
    struct SearchEnd {
        bool stopped = false;
        bool noEntry = false;
    };
    // At most sizeLimit entries are taken, whatever the directory sends.
    bool search(const char* base, int scope, const std::string& filter, int sizeLimit, ContactBook& book,
                std::string& error, SearchEnd* end = nullptr);
    void takeEntry(LDAPMessage* entry, ContactBook& book) const;
    // Why the request failed: the library's text and its detail, or the
    // time-out or the stop that ended it.
    std::string reason(LDAP* ld, int rc, bool handshake) const;
    void dropConnection();
    bool ldaps() const;

    // Every stage of a request (connect, TLS handshake, StartTLS, bind,
    // search) ends within kTimeoutSeconds: the library's own time-outs do
    // not cover the handshake, so a watch shuts the socket at the deadline.
    class Watch;

    SourceSettings s_;
    LDAP* ld_ = nullptr;
    bool used_ = false;  // a request went through on ld_
    ldap_conncb* callbacks_ = nullptr;
    mutable std::mutex m_;
    std::condition_variable changed_;
    int fd_ = -1;
    SocketTap tap_;
    bool timedOut_ = false;
    bool stopped_ = false;
};

}  // namespace mapibook
