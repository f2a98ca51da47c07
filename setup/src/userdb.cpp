/*
 * Looks people and groups up in a directory and rules in a rule database, through component
 * interfaces that a settable factory can supply. init picks the user mode from the registry, opens
 * the configuration database, then opens the directory with a connection string built for that
 * mode; term closes what init opened. Look-ups go through the search or rule interface and do not
 * check that init ran, so call it first. bxulvdbptr_c borrows its interfaces, while bxulvdb_c owns
 * them and hands the base class raw pointers to them.
 */
#include "userdb.h"

#include <chrono>
#include <thread>

#include "servername.h"
#include "setuplog.h"
#include "ulvhlps/registry.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxsetup {
namespace {

// A function-local static is built on first use, so the factory can be set from another file's
// static initialiser.
componentfactory& factory() {
    static componentfactory f;
    return f;
}

std::string narrow(const std::u16string& s) { return w32::text::fromWide(s); }

// Takes its argument by value and shortens that copy. Text that is all blanks is emptied by the
// first loop, so substr(0) on the empty string is still valid.
std::u16string trimmed(std::u16string s) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

void setcomponentfactory(componentfactory f) { factory() = std::move(f); }

// Clears out first, so components from an earlier call are not left behind on failure. With no
// factory set it answers like an unregistered class.
HRESULT createcomponents(int usermode, components& out) {
    out = {};
    if (!factory()) return REGDB_E_CLASSNOTREG_;
    return factory()(usermode, out);
}

// Byte arrays and string lists have no text form here and give an empty string, just as an empty
// variant does.
std::u16string varianttext(const variant& v) {
    if (auto* t = std::get_if<std::u16string>(&v)) return *t;
    if (auto* i = std::get_if<std::int32_t>(&v)) return w32::text::toWide(std::to_string(*i));
    return {};
}

// std::stol reads a leading number and ignores the rest, so "12abc" gives 12. It throws when there
// are no digits or the number does not fit a long, and the catch turns that into 0.
std::int32_t variantint(const variant& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* t = std::get_if<std::u16string>(&v)) {
        try {
            return static_cast<std::int32_t>(std::stol(narrow(*t)));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// Stores the pointers without taking ownership. A nonzero initialised says the caller has opened
// the databases already: init then refuses to run, and term closes the configuration database but
// not the directory, since m_useropened starts at 0.
bxulvdbptr_c::bxulvdbptr_c(int initialised, int usermode, configdb_i* config, ruledb_i* rules, configprops_i* props,
                           userdb_i* users, dirsearch_i* search)
    : m_config(config), m_rules(rules), m_props(props), m_users(users), m_search(search),
      m_initialised(initialised), m_usermode(usermode) {
    m_pause = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

bxulvdbptr_c::~bxulvdbptr_c() { release(); }

// Forgets the interfaces without closing them. Call term first: once m_config is null, term has
// nothing left to close.
void bxulvdbptr_c::release() {
    m_config = nullptr;
    m_rules = nullptr;
    m_props = nullptr;
    m_users = nullptr;
    m_search = nullptr;
}

int bxulvdbptr_c::init(const std::u16string& serverpath, const std::u16string* exchangeserver, int skip,
                       int configflags) {
    // An object already initialised answers 0 and keeps its databases; term has to run before it
    // can be opened again.
    if (m_initialised) return 0;
    ulvhlps::registry_c reg;
    if (!reg.open(u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Config", ulvhlps::registry_c::readaccess)) return 0;
    // Only usermode is required. A missing gc leaves 0xFFFFFFFF, which matches neither test below,
    // so m_gc keeps the value it had.
    w32::DWORD mode = 0, gc = 0xFFFFFFFFu;
    if (!reg.getdword(u"usermode", &mode)) return 0;
    reg.getdword(u"gc", &gc);
    w32::WCHAR adcs[256] = {}, profile[256] = {};
    reg.getstring(u"adconnectionstring", adcs, 256);
    reg.getstring(u"mapiprofile", profile, 256);
    reg.close();
    // Stored before the range check, so getusermode shows the registry's value even when init
    // fails on it.
    m_usermode = static_cast<int>(mode);
    m_mapiprofile = std::u16string(w32::text::view(profile));
    if (m_usermode < 1 || m_usermode > 3) {
        if (m_logger) logerror("bxulvdbptr_c::init _ incorrect mail system [%lu]", static_cast<unsigned long>(mode));
        return 0;
    }
    if (!m_config) return 0;
    HRESULT hr = m_config->open(configflags, serverpath);
    if (hr < 0) {
        if (m_logger)
            logerror("bxulvdbptr_c::init _ m_ulvdb.Open failed ['%s'] : 0x%X, '%s'", narrow(serverpath).c_str(),
                     static_cast<unsigned>(hr), "n/a");
        return 0;
    }
    // With skip only the configuration database is opened. m_useropened stays 0, so term leaves
    // the directory alone.
    if (skip) {
        m_initialised = 1;
        return 1;
    }
    if (gc == 0) m_gc = 0;
    if (gc == 1) m_gc = 1;
    if (!m_users) return 0;
    std::u16string cs;
    if (m_usermode == 1) {
        cs = std::u16string(w32::text::view(adcs));
        if (cs.empty()) cs = m_gc ? u"directorytype=ad;search=gc" : u"directorytype=ad";
        // The connection string may carry credentials: it is not logged.
        if (m_logger) loginfo("bxulvdbptr_c::init: using connection string [not logged]");
        // Up to five attempts with a pause after the first four, so a dead directory costs about
        // 12 seconds besides the attempts themselves. The fifth failure leaves hr negative for the
        // common check below.
        for (int attempt = 1;; ++attempt) {
            hr = m_users->open(0, cs);
            if (hr >= 0 || attempt == 5) break;
            if (m_logger) logwarning("bxulvdbptr_c::init _ m_userdb.Open failed.  Retrying within 3 seconds...");
            m_pause(3000);
        }
    } else if (m_usermode == 2) {
        // The caller's server name wins; the stored property is read only when that is null or
        // empty.
        std::u16string server;
        if (exchangeserver && !exchangeserver->empty()) {
            server = *exchangeserver;
        } else if (m_props) {
            variant v;
            if (m_props->getproperty(u"IBX_Exc_DSAorDOM", v) >= 0) server = varianttext(v);
        }
        // A ';' would add settings of its own to the connection string.
        if (server.find(u';') != std::u16string::npos) {
            if (m_logger) logerror("bxulvdbptr_c::init _ invalid directory server");
            return 0;
        }
        hr = m_users->open(0, u"DIRECTORYTYPE=EX55;DIRECTORYSERVER=" + server);
    } else {
        // User mode 3 opens a database file in the library folder unless setlocaldbfolder named
        // another one.
        std::string folder = m_localdbfolder.empty() ? libraryfolder() : m_localdbfolder;
        hr = m_users->open(m_localdbswitch ? 8 : 0, u"DBPATH=" + w32::text::toWide(folder + "/bxdb_usr.mdb"));
    }
    if (hr < 0) {
        if (m_logger)
            logerror("bxulvdbptr_c::init _ m_userdb.Open failed : 0x%X, '%s'", static_cast<unsigned>(hr), "n/a");
        return 0;
    }
    m_useropened = 1;
    m_initialised = 1;
    return 1;
}

// Does nothing but reset the flags unless init succeeded. A failed close is logged at most and the
// flags are cleared anyway, so init can be tried again.
void bxulvdbptr_c::term() {
    if (m_initialised && m_config) {
        HRESULT hr = m_config->close();
        if (hr < 0 && m_logger) logerror("bxulvdbptr_c::term _ m_ulvdb.Close failed : '%s'", "n/a");
        if (m_useropened && m_users) {
            hr = m_users->close();
            if (hr < 0 && m_logger) logerror("bxulvdbptr_c::term _ m_userdb.Close failed : '%s'", "n/a");
        }
    }
    m_useropened = 0;
    m_initialised = 0;
}

int bxulvdbptr_c::isidindb(const std::u16string& userid, const std::u16string& ruletype) {
    if (userid.empty() || !m_rules) return 0;
    std::shared_ptr<ruleenum_i> rules;
    HRESULT hr = m_rules->enumrules(userid, ruletype, rules);
    if (hr < 0 || !rules) {
        if (m_logger) logerror("bxulvdbptr_c::isidindb _ m_ulvruledb.EnumRules failed");
        return 0;
    }
    if (rules->reset() < 0) return 0;
    std::shared_ptr<rule_i> rule;
    hr = rules->next(rule);
    if (hr < 0) {
        if (m_logger)
            logerror("bxulvdbptr_c::isidindb _ enumulvrules failure : 0x%X '%s'", static_cast<unsigned>(hr), "n/a");
        return 0;
    }
    // At the end of the list next gives a non-negative code other than S_OK_, so the sign alone
    // does not prove that a rule came back.
    return hr == S_OK_ && rule ? 1 : 0;
}

// Escapes the characters that have a meaning in a filter as a backslash and two hex digits: "a*b"
// becomes "a\2ab". Without this a value could act as a wildcard or close the filter's brackets
// early.
std::u16string bxulvdbptr_c::ldapescape(const std::u16string& value) {
    std::u16string out;
    for (char16_t c : value) {
        if (c == u'*' || c == u'(' || c == u')' || c == u'\\' || c == 0) {
            std::string hex = w32::fmt::format("\\%02x", static_cast<unsigned>(c));
            out += w32::text::toWide(hex);
        } else {
            out += c;
        }
    }
    return out;
}

// The name goes into the filter unescaped, so this check alone keeps brackets and operators out of
// that place. Dotted numeric identifiers and options after ';' are refused too.
bool bxulvdbptr_c::isldapattribute(const std::u16string& name) {
    // An attribute descriptor (RFC 4512): a letter, then letters, digits and '-'.
    if (name.empty() || name.size() > 64) return false;
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(name[0])) return false;
    for (char16_t c : name)
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'-') return false;
    return true;
}

// Shared by the resolve methods: 1 when found, 0 when there is no such object, -1 when the
// component failed. userid is written only on 1. The callers compare with 1, so a failure looks
// like a miss to their own callers; what and block serve only the log text.
int bxulvdbptr_c::findid(int kind, const std::u16string& text, std::u16string& userid, const char* what,
                         int block) {
    if (!m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    HRESULT hr = m_search->find(kind, text, found);
    if (hr < 0) {
        if (m_logger)
            logerror("bxulvdbptr_c::%s _ Block [%d] failure : 0x%X, '%s'", what, block, static_cast<unsigned>(hr),
                     "n/a");
        return -1;
    }
    // A search without a match need not return an error code, so the null object is what tells a
    // miss.
    if (!found) return 0;
    std::u16string id;
    hr = found->getid(id);
    if (hr < 0) return -1;
    userid = id;
    return 1;
}

int bxulvdbptr_c::resolvetouseridex(const std::u16string& attribute, const std::u16string& value,
                                    std::u16string& userid) {
    if (attribute.empty() || value.empty() || !isldapattribute(attribute)) return 0;
    // For attribute "mail" and value "a*b" this gives
    // (&(|(objectClass=Person)(objectClass=group))(mail=a\2ab)).
    std::u16string filter = u"(&(|(objectClass=Person)(objectClass=group))(" + attribute + u"=" + ldapescape(value) +
                            u"))";
    return findid(8, filter, userid, "resolvetouseridex", 0) == 1;
}

int bxulvdbptr_c::resolvetouseridfromlogin(const std::u16string& login, std::u16string& userid) {
    if (login.empty()) return 0;
    // User mode 3 passes the login as it is, with a search kind of its own; the other modes go
    // through the LDAP filter, which escapes it.
    if (m_usermode == 3) return findid(9, login, userid, "resolvetouseridfromlogin", 0) == 1;
    return resolvetouseridex(u"sAMAccountName", login, userid);
}

int bxulvdbptr_c::edn_to_uid(const std::u16string& dn, std::u16string& userid) {
    if (dn.empty()) return 0;
    return findid(5, dn, userid, "edn_to_uid", 0) == 1;
}

int bxulvdbptr_c::resolvetouserid(const std::u16string& name, std::u16string& userid) {
    if (name.empty()) return 0;
    // The kinds are tried in this order and the first hit wins; a failing kind does not stop the
    // later ones. blocks holds the numbers shown in the log, so a failure of kind 1 appears as
    // "Block [2]".
    const int kinds[] = {0, 1, 4, 6};
    const int blocks[] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        if (findid(kinds[i], name, userid, "resolvetouserid", blocks[i]) == 1) return 1;
    return 0;
}

std::u16string bxulvdbptr_c::attr(const char16_t* name) const { return m_usermode == 0 ? u"" : name; }

// A blank address counts as not found and leaves mail as it was. isgroup is written only after an
// address was found, and only in user modes 1 and 2, so the caller must preset it.
int bxulvdbptr_c::resolvetodefaultmailaddress(const std::u16string& userid, std::u16string& mail, int* isgroup) {
    if (userid.empty() || !m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    if (m_search->find(0, userid, found) < 0 || !found || found->load() < 0) return 0;
    variant v;
    if (found->getproperty(attr(u"mail"), v) < 0) return 0;
    std::u16string text = trimmed(varianttext(v));
    if (text.empty()) return 0;
    mail = text;
    if (isgroup && (m_usermode == 1 || m_usermode == 2)) {
        *isgroup = 0;
        variant classes;
        if (found->getproperty(u"ObjectClass", classes) >= 0)
            if (auto* list = std::get_if<std::vector<std::u16string>>(&classes))
                for (auto& c : *list)
                    if (c == (m_usermode == 1 ? u"group" : u"groupOfNames")) *isgroup = 1;
    }
    return 1;
}

// The answer 1 means that the object was found, not that it has the property: the result of
// getproperty is ignored and text may come back empty.
int bxulvdbptr_c::getcustomproperty(const std::u16string& userid, const std::u16string& name, std::u16string& text) {
    if (userid.empty() || !m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    if (m_search->find(0, userid, found) < 0 || !found || found->load() < 0) return 0;
    variant v;
    found->getproperty(name, v);
    text = varianttext(v);
    return 1;
}

int bxulvdbptr_c::getdisplayname(const std::u16string& userid, std::u16string& name) {
    if (userid.empty() || !m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    if (m_search->find(0, userid, found) < 0 || !found) return 0;
    variant v;
    found->getproperty(attr(u"cn"), v);
    name = varianttext(v);
    return 1;
}

int bxulvdbptr_c::getsid(const std::u16string& userid, std::u16string& sid) {
    if (userid.empty() || !m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    if (m_search->find(0, userid, found) < 0 || !found || found->load() < 0) return 0;
    variant v;
    found->getproperty(attr(u"ObjectSid"), v);
    sid.clear();
    // The binary SID: revision, count, 6-byte authority (big-endian), then
    // count little-endian 32-bit sub-authorities.
    if (auto* b = std::get_if<std::vector<std::uint8_t>>(&v); b && b->size() >= 8 && b->size() == 8 + 4u * (*b)[1]) {
        unsigned long long authority = 0;
        // Sixteen bytes 01 02, 00 00 00 00 00 05, 20 00 00 00, 20 02 00 00 give count 2 (8 + 4 * 2
        // = 16), authority 5, then 32 and 544: "S-1-5-32-544".
        for (int i = 2; i < 8; ++i) authority = authority << 8 | (*b)[static_cast<std::size_t>(i)];
        std::string text = "S-" + std::to_string((*b)[0]) + "-" + std::to_string(authority);
        for (std::size_t k = 0; k < (*b)[1]; ++k) {
            std::size_t at = 8 + 4 * k;
            // The top byte is widened before the shift, because 0x80 or more shifted by 24 does
            // not fit a signed int.
            unsigned long sub = (*b)[at] | (*b)[at + 1] << 8 | (*b)[at + 2] << 16 | static_cast<unsigned long>((*b)[at + 3]) << 24;
            text += "-" + std::to_string(sub);
        }
        sid = w32::text::toWide(text);
    }
    return 1;
}

int bxulvdbptr_c::getwindowsaccount(const std::u16string& userid, std::u16string& account) {
    return getcustomproperty(userid, (m_usermode == 1 || m_usermode == 3) ? u"ulvWindowsAccount" : u"", account);
}

int bxulvdbptr_c::getpersonalinfo(const std::u16string& userid, personalinfo& info, int splitname) {
    info = {};
    if (userid.empty() || !m_search) return 0;
    std::shared_ptr<dirobject_i> found;
    if (m_search->find(0, userid, found) < 0 || !found) return 0;
    // A failed load is tolerated here: fields that cannot be read stay empty.
    found->load();
    auto read = [&](const char16_t* name, bool plain = false) {
        variant v;
        if (found->getproperty(plain ? std::u16string(name) : attr(name), v) < 0) return std::u16string();
        return trimmed(varianttext(v));
    };
    auto cut = [](std::u16string s) { return s.substr(0, w32::text::utf16CutLength(s, 63)); };
    // Converts before cutting, because the limit of 63 applies to the narrow text, whose length
    // can differ from the wide one.
    auto cutn = [](const std::u16string& s) {
        std::string n = narrow(s);
        return n.substr(0, w32::text::ansiCutLength(n, 63));
    };
    info.firstname = read(u"givenName");
    info.lastname = read(u"sn");
    // One name part present is enough to skip the split, so directory data is not mixed with
    // guesses.
    if (splitname && info.firstname.empty() && info.lastname.empty()) {
        std::u16string name = read(u"displayName", true);
        if (name.empty()) name = read(u"cn");
        // The last comma decides, then the last blank: "Smith, Jr., Anna" gives surname "Smith,
        // Jr.", and "Anna Maria Smith" gives first name "Anna Maria". A single word becomes the
        // first name.
        if (auto comma = name.rfind(u','); comma != std::u16string::npos) {
            info.lastname = trimmed(name.substr(0, comma));
            info.firstname = trimmed(name.substr(comma + 1));
        } else if (auto blank = name.rfind(u' '); blank != std::u16string::npos) {
            info.firstname = trimmed(name.substr(0, blank));
            info.lastname = trimmed(name.substr(blank + 1));
        } else {
            info.firstname = name;
        }
    }
    info.firstname = cut(info.firstname);
    info.lastname = cut(info.lastname);
    info.company = cut(read(u"company"));
    info.department = cut(read(u"department"));
    info.voice = cutn(read(u"telephoneNumber"));
    info.fax = cutn(read(u"facsimileTelephoneNumber"));
    info.mail = cutn(m_usermode == 3 ? read(u"ulvInternetMail", true) : read(u"mail"));
    return 1;
}

// Creates the components but opens nothing; init does that. The raw base pointers refer to objects
// held by the shared pointers of this class, and a part that cannot be had stays null, which the
// look-ups answer with 0.
bxulvdb_c::bxulvdb_c(int usermode) : bxulvdbptr_c(0, usermode, nullptr, nullptr, nullptr, nullptr, nullptr) {
    if (createcomponents(usermode, m_made) < 0) m_made = {};
    if (m_made.config) {
        m_config = m_made.config.get();
        if (m_made.config->rules(m_ownrules) >= 0 && m_ownrules) {
            m_rules = m_ownrules.get();
            if (m_ownrules->properties(m_ownprops) >= 0 && m_ownprops) m_props = m_ownprops.get();
        }
    }
    if (m_made.users) {
        m_users = m_made.users.get();
        if (m_made.users->search(m_ownsearch) >= 0 && m_ownsearch) m_search = m_ownsearch.get();
    }
}

// term has to run here: the shared pointers are destroyed before the base destructor starts, and
// by then m_config would point to a dead object.
bxulvdb_c::~bxulvdb_c() { term(); }

}  // namespace bxsetup
