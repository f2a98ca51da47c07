/*
 * Translates between SID texts, account names and this system's users and groups, and tells
 * whether the process has administrator rights. A SID is split into numbers, the numbers are
 * matched against fixed patterns to give a uid or gid, and the name lookup builds on both steps;
 * the way from a name to a SID is a separate chain of comparisons. The passwd and group lookups
 * return static storage that a later lookup may overwrite, so ids and names are copied out at
 * once.
 */
#include "accounts.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "bxsetuphlp/exports.h"

namespace bxsetup {
namespace {

std::optional<gid_t> groupid(const char* name) {
    struct group* g = getgrnam(name);
    if (!g) return std::nullopt;
    return g->gr_gid;
}

// The numbers after "S-", all decimal; nothing when malformed. A
// sub-authority is 32 bits wide: a larger one is malformed (it must not wrap
// around to name another account).
std::optional<std::vector<unsigned long>> parts(const std::string& sid) {
    if (sid.size() < 4 || sid[0] != 'S' || sid[1] != '-') return std::nullopt;
    std::vector<unsigned long> out;
    std::size_t i = 2;
    // The bound includes the size itself so that a trailing dash is noticed: for "S-1-5-" the last
    // pass starts at i = 6, finds an empty part and rejects the text.
    while (i <= sid.size()) {
        std::size_t dash = sid.find('-', i);
        std::string part = sid.substr(i, dash == std::string::npos ? std::string::npos : dash - i);
        // The digit test comes before strtoul, which would accept signs and leading blanks. Ten
        // digits are enough for 4294967295.
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        unsigned long n = std::strtoul(part.c_str(), nullptr, 10);
        if (out.size() >= 2 && n > 0xFFFFFFFFul) return std::nullopt;
        out.push_back(n);
        if (dash == std::string::npos) break;
        i = dash + 1;
    }
    if (out.size() < 2 || out[0] != 1) return std::nullopt;
    return out;
}

}  // namespace

std::optional<trustee> trusteefromsid(const std::string& sid) {
    auto p = parts(sid);
    if (!p) return std::nullopt;
    auto& v = *p;
    // Whole vectors are compared, so a longer SID does not match by its beginning: S-1-5-18-1 ends
    // as unknown.
    if (v == std::vector<unsigned long>{1, 5, 18}) return trustee{trustee::user, 0};
    if (v == std::vector<unsigned long>{1, 5, 32, 544}) {
        auto g = groupid("sudo");
        if (!g) return std::nullopt;
        return trustee{trustee::group, *g};
    }
    if (v == std::vector<unsigned long>{1, 5, 32, 545}) {
        auto g = groupid("users");
        if (!g) return std::nullopt;
        return trustee{trustee::group, *g};
    }
    if (v == std::vector<unsigned long>{1, 1, 0}) return trustee{trustee::other, 0};
    // (uid_t)-1 and (gid_t)-1 name no account: they mean "unchanged" to chown.
    if (v.size() == 4 && v[1] == 22 && v[3] != static_cast<uid_t>(-1) && v[2] == 1)
        return trustee{trustee::user, static_cast<unsigned>(v[3])};
    // S-1-22-2-27 arrives as {1, 22, 2, 27} and gives group 27. The group database is not asked,
    // so an id without an entry still yields a trustee.
    if (v.size() == 4 && v[1] == 22 && v[3] != static_cast<gid_t>(-1) && v[2] == 2)
        return trustee{trustee::group, static_cast<unsigned>(v[3])};
    return std::nullopt;
}

std::optional<std::string> accountfromsid(const std::string& sid) {
    auto t = trusteefromsid(sid);
    if (!t) return std::nullopt;
    // Dereferencing is allowed because trusteefromsid succeeds only after parts did. The numbers
    // are needed again since the trustee alone is ambiguous: S-1-5-18 and S-1-22-1-0 are both user
    // 0 but have different names.
    auto p = *parts(sid);
    if (p[1] == 5 && p[2] == 18) return std::string("NT AUTHORITY\\SYSTEM");
    if (p[1] == 5 && p.size() == 4 && p[3] == 544) return std::string("BUILTIN\\Administrators");
    if (p[1] == 5 && p.size() == 4 && p[3] == 545) return std::string("BUILTIN\\Users");
    if (t->kind == trustee::other) return std::string("Everyone");
    if (t->kind == trustee::user) {
        struct passwd* pw = getpwuid(t->id);
        if (!pw) return std::nullopt;
        return "Unix User\\" + std::string(pw->pw_name);
    }
    struct group* g = getgrgid(t->id);
    if (!g) return std::nullopt;
    return "Unix Group\\" + std::string(g->gr_name);
}

std::optional<std::string> sidfromaccount(const std::string& account) {
    std::string domain, name = account;
    std::size_t slash = account.rfind('\\');
    if (slash != std::string::npos) {
        domain = account.substr(0, slash);
        name = account.substr(slash + 1);
    }
    if (name.empty()) return std::nullopt;
    auto is = [](const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; };
    if ((domain.empty() || is(domain, "NT AUTHORITY")) && (is(name, "SYSTEM") || is(name, "LocalSystem")))
        return std::string("S-1-5-18");
    if ((domain.empty() || is(domain, "BUILTIN")) && is(name, "Administrators")) return std::string("S-1-5-32-544");
    if ((domain.empty() || is(domain, "BUILTIN")) && is(name, "Users")) return std::string("S-1-5-32-545");
    if (domain.empty() && is(name, "Everyone")) return std::string("S-1-1-0");
    bool usersonly = is(domain, "Unix User"), groupsonly = is(domain, "Unix Group");
    if (!domain.empty() && !usersonly && !groupsonly) return std::nullopt;
    // Users come before groups: a bare name that is both gives the user's SID. Only the "Unix
    // Group" domain reaches the group directly.
    if (!groupsonly)
        if (struct passwd* pw = getpwnam(name.c_str())) return "S-1-22-1-" + std::to_string(pw->pw_uid);
    if (!usersonly)
        if (struct group* g = getgrnam(name.c_str())) return "S-1-22-2-" + std::to_string(g->gr_gid);
    return std::nullopt;
}

}  // namespace bxsetup

int bxsetuphlp_accountfromsidstring(const char* sid, char* account, int size) {
    if (!sid || !account || size < 1) return 0;
    auto name = bxsetup::accountfromsid(sid);
    if (!name) return 0;
    // One byte is kept for the terminator, which copy does not write. A longer name is cut: with
    // size 5, "Everyone" becomes "Ever".
    std::size_t n = std::min<std::size_t>(name->size(), static_cast<std::size_t>(size - 1));
    name->copy(account, n);
    account[n] = 0;
    return 1;
}

int bxsetuphlp_checkadminprivs() {
    // Root always; otherwise a member of the administrators' group (sudo).
    if (geteuid() == 0) return 1;
    struct group* g = getgrnam("sudo");
    if (!g) return 0;
    // The effective group is tested by itself because getgroups need not list it.
    if (getegid() == g->gr_gid) return 1;
    int n = getgroups(0, nullptr);
    if (n <= 0) return 0;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == g->gr_gid) return 1;
    return 0;
}
