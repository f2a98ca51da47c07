#include <lber.h>
#include <ldap.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ascii.h"
#include "mapibook/ldapsource.h"
#include "mapibook/log.h"
#include "w32/pipesignal.h"

namespace mapibook {
namespace {

// The values of an attribute, its name compared without case.
const std::vector<std::string>* values(const LdapAttributes& a, const char* name) {
    std::string wanted = asciiLower(name);
    for (const auto& [key, list] : a)
        if (asciiLower(key) == wanted) return &list;
    return nullptr;
}

std::string first(const LdapAttributes& a, const char* name) {
    const auto* v = values(a, name);
    return v && !v->empty() ? v->front() : std::string();
}

void addPhones(Contact& c, const LdapAttributes& a, const char* name, Phone::Kind kind, Phone::Place place) {
    if (const auto* v = values(a, name))
        for (const std::string& number : *v)
            if (!number.empty()) c.phones.push_back(Phone{number, kind, place, 101});
}

// A layer under TLS that waits for the socket instead of handing "would
// block" straight back: the library's handshake on a non-blocking socket
// retries at once, which would spin a CPU while the directory is silent.
// Each wait is short; the watch ends the stage at its deadline.
constexpr int kPaceMs = 100;

using Tap = LdapSource::SocketTap;

int paceSetup(Sockbuf_IO_Desc* d, void* tap) {
    d->sbiod_pvt = tap;
    return 0;
}
int paceRemove(Sockbuf_IO_Desc*) { return 0; }
int paceCtrl(Sockbuf_IO_Desc* d, int opt, void* arg) { return LBER_SBIOD_CTRL_NEXT(d, opt, arg); }
int paceClose(Sockbuf_IO_Desc*) { return 0; }

void awaitSocket(Sockbuf_IO_Desc* d, short events) {
    const int err = errno;
    pollfd p{static_cast<Tap*>(d->sbiod_pvt)->fd, events, 0};
    (void)::poll(&p, 1, kPaceMs);
    errno = err;
}

ber_slen_t paceRead(Sockbuf_IO_Desc* d, void* buf, ber_len_t len) {
    const ber_slen_t n = LBER_SBIOD_READ_NEXT(d, buf, len);
    auto* tap = static_cast<Tap*>(d->sbiod_pvt);
    if (n > 0) tap->received += static_cast<std::uint64_t>(n);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) tap->closed = true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) awaitSocket(d, POLLIN);
    return n;
}

ber_slen_t paceWrite(Sockbuf_IO_Desc* d, void* buf, ber_len_t len) {
    const ber_slen_t n = LBER_SBIOD_WRITE_NEXT(d, buf, len);
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) static_cast<Tap*>(d->sbiod_pvt)->closed = true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) awaitSocket(d, POLLOUT);
    return n;
}

Sockbuf_IO g_pace = {&paceSetup, &paceRemove, &paceCtrl, &paceRead, &paceWrite, &paceClose};

int onConnect(LDAP*, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb* callbacks) {
    int fd = -1;
    if (ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd) == 1 && fd >= 0)
        ber_sockbuf_add_io(sb, &g_pace, LBER_SBIOD_LEVEL_TRANSPORT - 1,
                           static_cast<LdapSource*>(callbacks->lc_arg)->attach(fd));
    return 0;
}

void onClose(LDAP*, Sockbuf* sb, ldap_conncb* callbacks) {
    if (sb) static_cast<LdapSource*>(callbacks->lc_arg)->detach();
}

// The machine's configuration of the library, root's: the only file whose
// trusted authorities are taken.
constexpr const char* kMachineLdapConf = "/etc/ldap/ldap.conf";

}  // namespace

LdapTrust machineLdapTrust(const std::string& confFile) {
    LdapTrust trust;
    std::ifstream in(confFile);
    std::string line;
    // As the library reads it: a keyword (any case), white space, the value
    // to the end of the line; '#' starts a comment line; the last one counts.
    while (std::getline(in, line)) {
        const auto begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos || line[begin] == '#') continue;
        const auto keyEnd = line.find_first_of(" \t", begin);
        if (keyEnd == std::string::npos) continue;
        const auto valueBegin = line.find_first_not_of(" \t", keyEnd);
        if (valueBegin == std::string::npos) continue;
        const auto valueEnd = line.find_last_not_of(" \t\r\n");
        const std::string key = asciiLower(line.substr(begin, keyEnd - begin));
        const std::string value = line.substr(valueBegin, valueEnd + 1 - valueBegin);
        if (key == "tls_cacert") trust.caFile = value;
        if (key == "tls_cacertdir") trust.caDir = value;
    }
    // The user's own environment may name others, as the library allows.
    if (const char* file = std::getenv("LDAPTLS_CACERT"); file && *file) trust.caFile = file;
    if (const char* dir = std::getenv("LDAPTLS_CACERTDIR"); dir && *dir) trust.caDir = dir;
    return trust;
}

namespace {

// The TLS rules of the connection, set on its handle with a context of its
// own: the library's defaults also come from ldaprc files in the current
// folder and the home folder, which another user may have placed there.
// The directory's certificate is demanded and checked against the
// machine's authorities; no client certificate, the library's ciphers.
bool setTlsRules(LDAP* ld, const LdapTrust& trust) {
    int demand = LDAP_OPT_X_TLS_DEMAND;
    auto text = [](const std::string& v) { return v.empty() ? nullptr : v.c_str(); };
    bool set = ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) == LDAP_OPT_SUCCESS;
    set = ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, text(trust.caFile)) == LDAP_OPT_SUCCESS && set;
    set = ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTDIR, text(trust.caDir)) == LDAP_OPT_SUCCESS && set;
    for (int option : {LDAP_OPT_X_TLS_CERTFILE, LDAP_OPT_X_TLS_KEYFILE, LDAP_OPT_X_TLS_CIPHER_SUITE})
        set = ldap_set_option(ld, option, nullptr) == LDAP_OPT_SUCCESS && set;
    int client = 0;
    return ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &client) == LDAP_OPT_SUCCESS && set;
}

}  // namespace

// Shuts the connection's socket when a stage outlives its time-out or the
// source is stopped; the library then fails the stage at once.
class LdapSource::Watch {
public:
    explicit Watch(LdapSource& source) : s_(source) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
        thread_ = std::thread([this, deadline] {
            std::unique_lock lock(s_.m_);
            s_.changed_.wait_until(lock, deadline, [this] { return done_ || s_.stopped_; });
            if (done_) return;
            if (!s_.stopped_) s_.timedOut_ = true;
            if (s_.fd_ >= 0) ::shutdown(s_.fd_, SHUT_RDWR);
        });
    }
    ~Watch() {
        {
            std::lock_guard lock(s_.m_);
            done_ = true;
        }
        s_.changed_.notify_all();
        thread_.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    LdapSource& s_;
    bool done_ = false;  // guarded by s_.m_
    std::thread thread_;
};

LdapSource::SocketTap* LdapSource::attach(int fd) {
    std::lock_guard lock(m_);
    fd_ = tap_.fd = fd;
    tap_.received = 0;
    tap_.closed = false;
    // A stage that ran out (or a stop) before the connection was made.
    if (timedOut_ || stopped_) ::shutdown(fd_, SHUT_RDWR);
    return &tap_;
}

void LdapSource::detach() {
    std::lock_guard lock(m_);  // the socket is closed after this: never shut another one
    fd_ = -1;
}

void LdapSource::stop() {
    {
        std::lock_guard lock(m_);
        stopped_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    changed_.notify_all();
}

std::string LdapSource::reason(LDAP* ld, int rc, bool handshake) const {
    {
        std::lock_guard lock(m_);
        if (stopped_) return "stopped";
        if (timedOut_) return "timed out after " + std::to_string(kTimeoutSeconds) + " s";
    }
    std::string text = ldap_err2string(rc);
    // The library tells nothing of why a handshake failed. A directory that
    // sent its part and kept the connection was refused by this side: its
    // certificate (not trusted, expired, or for another name) or its TLS.
    const bool lost = rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR;
    if (lost && tap_.closed) return text + ": the directory closed the connection";
    if (lost && handshake && tap_.received > 0)
        return text + ": the TLS handshake failed, the directory's certificate was not accepted";
    char* detail = nullptr;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &detail) == LDAP_OPT_SUCCESS && detail) {
        if (*detail && std::string_view(detail) != "(unknown error code)") text += std::string(": ") + detail;
        ldap_memfree(detail);
    }
    return text;
}

bool LdapSource::ldaps() const { return asciiLower(s_.ldapUri).rfind("ldaps://", 0) == 0; }

void LdapSource::dropConnection() {
    if (!ld_) return;
    ldap_unbind_ext_s(ld_, nullptr, nullptr);  // the next read connects again
    ld_ = nullptr;
    used_ = false;
}

const std::vector<const char*>& ldapAttributes() {
    static const std::vector<const char*> attrs = {
        "cn", "displayName", "givenName", "sn", "o", "ou", "departmentNumber", "mail", "telephoneNumber",
        "facsimileTelephoneNumber", "mobile", "homePhone", "objectClass", "member", "uniqueMember"};
    return attrs;
}

Contact contactFromLdap(const std::string& dn, const LdapAttributes& a, const std::string& origin) {
    Contact c;
    c.uid = dn;
    c.origin = origin;
    if (const auto* classes = values(a, "objectClass"))
        for (const std::string& oc : *classes) {
            std::string l = asciiLower(oc);
            if (l == "groupofnames" || l == "groupofuniquenames") c.kind = Contact::Group;
        }
    c.displayName = first(a, "displayName");
    if (c.displayName.empty()) c.displayName = first(a, "cn");
    c.givenName = first(a, "givenName");
    c.surname = first(a, "sn");
    c.company = first(a, "o");
    c.department = first(a, "ou");
    if (c.department.empty()) c.department = first(a, "departmentNumber");
    addPhones(c, a, "telephoneNumber", Phone::Voice, Phone::Work);
    addPhones(c, a, "facsimileTelephoneNumber", Phone::Fax, Phone::Work);
    addPhones(c, a, "mobile", Phone::Mobile, Phone::NoPlace);
    addPhones(c, a, "homePhone", Phone::Voice, Phone::Home);
    if (const auto* mails = values(a, "mail"))
        for (const std::string& m : *mails)
            if (!m.empty()) c.emails.push_back(Email{m, "SMTP", 101});
    for (const char* attr : {"member", "uniqueMember"})
        if (const auto* members = values(a, attr))
            for (const std::string& m : *members) c.members.push_back(m);
    if (c.kind == Contact::Person && c.surname.empty() && c.givenName.empty()) c.surname = c.displayName;
    return c;
}

bool LdapSource::readable() const {
    if (s_.ldapUri.empty()) return false;
    LDAPURLDesc* desc = nullptr;
    if (ldap_url_parse(s_.ldapUri.c_str(), &desc) != LDAP_URL_SUCCESS) return false;
    ldap_free_urldesc(desc);
    return true;
}

LdapSource::~LdapSource() {
    w32::PipeSignalHold hold;  // the unbind goes to a directory that may have gone
    dropConnection();
    delete callbacks_;
}

bool LdapSource::connect(std::string& error) {
    if (ld_) return true;
    LDAP* ld = nullptr;
    int rc = ldap_initialize(&ld, s_.ldapUri.c_str());
    if (rc != LDAP_SUCCESS) {
        error = ldap_err2string(rc);
        return false;
    }
    tap_.received = 0;  // nothing seen yet of this connection
    tap_.closed = false;
    if (!callbacks_) callbacks_ = new ldap_conncb{&onConnect, &onClose, this};
    ldap_set_option(ld, LDAP_OPT_CONNECT_CB, callbacks_);
    int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{kTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);
    // Without its own context the handle would fall back to the library's
    // defaults, with whatever an ldaprc file set: no connection then.
    const bool startTls = !s_.ldapBindDn.empty() && asciiLower(s_.ldapUri).rfind("ldap://", 0) == 0;
    const LdapTrust trust = machineLdapTrust(kMachineLdapConf);
    if (!setTlsRules(ld, trust) && (ldaps() || startTls)) {
        std::string named = trust.caFile;
        if (!trust.caDir.empty()) named += (named.empty() ? "" : ", ") + trust.caDir;
        error = "TLS could not be set up" + (named.empty() ? std::string() : " with the trusted authorities " + named);
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return false;
    }
    if (!s_.ldapBindDn.empty()) {
        Watch watch(*this);
        // A password never crosses the network in the clear: plain ldap://
        // is raised to TLS first (StartTLS, then the handshake on its own so
        // that a failed one is told as such).
        bool handshake = ldaps();
        if (startTls) {
            rc = ldap_extended_operation_s(ld, LDAP_EXOP_START_TLS, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (rc == LDAP_SUCCESS) {
                tap_.received = 0;
                handshake = true;
                rc = ldap_install_tls(ld);
            }
        }
        if (rc == LDAP_SUCCESS) {
            berval cred{static_cast<ber_len_t>(s_.ldapPassword.size()), const_cast<char*>(s_.ldapPassword.c_str())};
            rc = ldap_sasl_bind_s(ld, s_.ldapBindDn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
        }
        if (rc != LDAP_SUCCESS) {
            error = reason(ld, rc, handshake);
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            return false;
        }
        used_ = true;  // connected, the handshake done
    }
    ld_ = ld;
    return true;
}

bool LdapSource::search(const char* base, int scope, const std::string& filter, int sizeLimit, ContactBook& book,
                        std::string& error, SearchEnd* end) {
    // A directory that hangs up while a request goes out fails the read; it
    // must not end the host, whatever the library's own writes do.
    w32::PipeSignalHold hold;
    struct Clear {  // each request starts afresh: a stop or a time-out ends only its own
        LdapSource& s;
        ~Clear() {
            std::lock_guard lock(s.m_);
            s.timedOut_ = s.stopped_ = false;
        }
    } clear{*this};
    auto stoppedNow = [this, end] {
        std::lock_guard lock(m_);
        if (end) end->stopped = stopped_;
    };
    if (!connect(error)) {
        stoppedNow();
        return false;
    }
    std::vector<char*> attrs;
    for (const char* a : ldapAttributes()) attrs.push_back(const_cast<char*>(a));
    attrs.push_back(nullptr);
    timeval timeout{kTimeoutSeconds, 0};
    ContactBook part;
    int rc = LDAP_SUCCESS;
    bool cut = false;
    bool capped = false;  // the directory went on past the size limit
    const bool handshake = ldaps() && !used_;  // the first request connects
    {
        Watch watch(*this);  // over ldaps:// the connect and the handshake happen here
        // Entry by entry, so that no more than the limit is ever held: a
        // directory may ignore the limit it is asked for.
        int id = -1;
        rc = ldap_search_ext(ld_, base, scope, filter.c_str(), attrs.data(), 0, nullptr, nullptr, &timeout, sizeLimit,
                             &id);
        // The watch ends the request at its deadline; this bound is a spare.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds + 1);
        while (rc == LDAP_SUCCESS) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
            timeval wait{static_cast<time_t>(std::max<std::int64_t>(0, left.count()) / 1000000),
                         static_cast<suseconds_t>(std::max<std::int64_t>(0, left.count()) % 1000000)};
            LDAPMessage* message = nullptr;
            const int type = ldap_result(ld_, id, LDAP_MSG_ONE, &wait, &message);
            if (type <= 0) {
                if (type < 0) ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &rc);
                if (type == 0 || rc == LDAP_SUCCESS) rc = LDAP_TIMEOUT;
                if (message) ldap_msgfree(message);
                break;
            }
            if (type == LDAP_RES_SEARCH_RESULT) {
                int code = LDAP_OTHER;
                rc = ldap_parse_result(ld_, message, &code, nullptr, nullptr, nullptr, nullptr, 1);
                if (rc == LDAP_SUCCESS) rc = code;
                break;
            }
            if (type == LDAP_RES_SEARCH_ENTRY) {
                if (part.size() >= static_cast<std::size_t>(sizeLimit)) {
                    ldap_msgfree(message);
                    ldap_abandon_ext(ld_, id, nullptr, nullptr);
                    capped = true;
                    rc = LDAP_SIZELIMIT_EXCEEDED;
                    break;
                }
                takeEntry(message, part);
            }
            ldap_msgfree(message);
        }
        std::lock_guard lock(m_);
        cut = timedOut_ || stopped_;
        if (end) end->stopped = stopped_;
    }
    if (cut || (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED)) {
        if (end) end->noEntry = !cut && rc == LDAP_NO_SUCH_OBJECT;
        error = reason(ld_, rc == LDAP_SUCCESS ? LDAP_SERVER_DOWN : rc, handshake);
        if (cut || rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT) dropConnection();
        return false;
    }
    used_ = true;
    if (rc == LDAP_SIZELIMIT_EXCEEDED)
        logText("%s: more than %d entries; the first %d are taken", s_.ldapUri.c_str(), sizeLimit, sizeLimit);
    // A directory that ignored the limit may still be sending: the next
    // request starts on a fresh connection.
    if (capped) dropConnection();
    book.append(std::move(part));
    return true;
}

void LdapSource::takeEntry(LDAPMessage* e, ContactBook& book) const {
    char* dn = ldap_get_dn(ld_, e);
    LdapAttributes attributes;
    BerElement* ber = nullptr;
    for (char* a = ldap_first_attribute(ld_, e, &ber); a; a = ldap_next_attribute(ld_, e, ber)) {
        berval** vals = ldap_get_values_len(ld_, e, a);
        auto& list = attributes[a];
        for (int i = 0; vals && vals[i]; ++i) list.emplace_back(vals[i]->bv_val, vals[i]->bv_len);
        ldap_value_free_len(vals);
        ldap_memfree(a);
    }
    if (ber) ber_free(ber, 0);
    book.add(contactFromLdap(dn ? dn : "", attributes, s_.ldapUri));
    ldap_memfree(dn);
}

bool LdapSource::read(const std::string& text, ContactBook& book, std::string& error) {
    return search(s_.ldapBase.empty() ? nullptr : s_.ldapBase.c_str(), LDAP_SCOPE_SUBTREE,
                  buildLdapFilter(s_.ldapFilter, text), kSizeLimit, book, error);
}

ContactSource::Lookup LdapSource::lookup(const std::string& reference, Contact& member, std::string& error) {
    if (reference.find('=') == std::string::npos) return Lookup::None;  // not a DN
    LDAPDN parsed = nullptr;
    if (ldap_str2dn(reference.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS) return Lookup::None;
    ldap_dnfree(parsed);
    // A failure is not taken for a missing entry: a connection that the
    // directory (or a firewall) closed while the picker was open, or one
    // slow request, is tried once more on a fresh connection.
    for (int attempt = 0;; ++attempt) {
        ContactBook one;
        SearchEnd end;
        error.clear();
        if (search(reference.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", 1, one, error, &end)) {
            if (one.size() != 1) return Lookup::None;
            member = one.at(0);
            return Lookup::Found;
        }
        if (end.noEntry) return Lookup::None;
        if (end.stopped || attempt > 0) return Lookup::Failed;
        w32::PipeSignalHold hold;  // the unbind goes to a directory that may have gone
        dropConnection();
    }
}

}  // namespace mapibook
