// File security as POSIX access lists (libacl): one entry per trustee of
// the account table (accounts.h). Rights: full rwx, read r-x, write -wx;
// entries inherited by subfolders and files also go into a folder's
// default list; replacing drops the named entries and clears the group and
// other entries (the owner keeps its own). Folders are opened without
// following a final link and changed through that descriptor.
#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "accounts.h"
#include "bxsetuphlp/exports.h"
#include "setuplog.h"

namespace bxsetup {
namespace {

// The bits have the values of one octal digit in a file mode: 7 is rwx, 5 is r-x and 3 is -wx.
// permsof and setperms translate between them and libacl's own flags.
constexpr unsigned kRead = 4, kWrite = 2, kExec = 1;

// changeacl casts the caller's integer straight to this type, so the numbers are part of the
// interface. apply treats a value that is not grant, deny or revoke as set.
enum class mode { grant = 1, set = 2, deny = 3, revoke = 4 };

const char* errtext(int err) { return err ? std::strerror(err) : "n/a"; }

acl_tag_t tagof(const trustee& t) {
    switch (t.kind) {
        case trustee::user: return ACL_USER;
        case trustee::group: return ACL_GROUP;
        default: return ACL_OTHER;
    }
}

// The entry of the trustee in the list (created when missing and `make`).
acl_entry_t findentry(acl_t& acl, const trustee& t, bool make) {
    acl_tag_t want = tagof(t);
    acl_entry_t e;
    for (int r = acl_get_entry(acl, ACL_FIRST_ENTRY, &e); r == 1; r = acl_get_entry(acl, ACL_NEXT_ENTRY, &e)) {
        acl_tag_t tag;
        acl_get_tag_type(e, &tag);
        if (tag != want) continue;
        // A list holds one other entry and it has no qualifier, so there is no id to compare.
        if (want == ACL_OTHER) return e;
        void* q = acl_get_qualifier(e);
        unsigned id = q ? *static_cast<unsigned*>(q) : ~0u;
        // libacl hands out the qualifier as an allocated copy. The id is read first and the copy
        // is freed before the loop goes on or returns.
        acl_free(q);
        if (id == t.id) return e;
    }
    if (!make) return nullptr;
    if (acl_create_entry(&acl, &e) != 0) return nullptr;
    acl_set_tag_type(e, want);
    if (want != ACL_OTHER) {
        if (want == ACL_USER) {
            uid_t u = t.id;
            acl_set_qualifier(e, &u);
        } else {
            gid_t g = t.id;
            acl_set_qualifier(e, &g);
        }
    }
    acl_permset_t ps;
    acl_get_permset(e, &ps);
    // A new entry starts without rights, so apply computes from 0: granting 5 gives 5, and denying
    // 5 leaves an entry with no rights. For a named user such an entry still counts, because it is
    // matched before the group and other entries.
    acl_clear_perms(ps);
    return e;
}

unsigned permsof(acl_entry_t e) {
    acl_permset_t ps;
    acl_get_permset(e, &ps);
    unsigned p = 0;
    if (acl_get_perm(ps, ACL_READ) == 1) p |= kRead;
    if (acl_get_perm(ps, ACL_WRITE) == 1) p |= kWrite;
    if (acl_get_perm(ps, ACL_EXECUTE) == 1) p |= kExec;
    return p;
}

void setperms(acl_entry_t e, unsigned p) {
    acl_permset_t ps;
    acl_get_permset(e, &ps);
    acl_clear_perms(ps);
    if (p & kRead) acl_add_perm(ps, ACL_READ);
    if (p & kWrite) acl_add_perm(ps, ACL_WRITE);
    if (p & kExec) acl_add_perm(ps, ACL_EXECUTE);
    acl_set_permset(e, ps);
}

// Drops the named entries, clears group and other: what the owner set stays.
void strip(acl_t& acl) {
    acl_entry_t e;
    for (int r = acl_get_entry(acl, ACL_FIRST_ENTRY, &e); r == 1;) {
        acl_tag_t tag;
        acl_get_tag_type(e, &tag);
        // The mask goes together with the entries it limits. apply has to run afterwards, since
        // its acl_calc_mask builds the new mask that a list with named entries needs to be valid.
        if (tag == ACL_USER || tag == ACL_GROUP || tag == ACL_MASK) {
            acl_delete_entry(acl, e);
            // The walk starts again after a deletion instead of relying on the position of an
            // entry that is gone. It ends because each restart has one entry less.
            r = acl_get_entry(acl, ACL_FIRST_ENTRY, &e);
            continue;
        }
        // A valid list must keep these two entries, so they lose their rights instead of being
        // deleted. For example, user::rwx, user:7:r-x, group::r-x, mask::r-x, other::r-x becomes
        // user::rwx, group::---, other::---.
        if (tag == ACL_GROUP_OBJ || tag == ACL_OTHER) setperms(e, 0);
        r = acl_get_entry(acl, ACL_NEXT_ENTRY, &e);
    }
}

// Changes one trustee's entry in memory only; changeacl writes the list back. Revoking a trustee
// that has no entry succeeds without a change.
bool apply(acl_t& acl, const trustee& t, unsigned perms, mode m) {
    if (m == mode::revoke) {
        if (acl_entry_t e = findentry(acl, t, false)) {
            // The other entry is mandatory, so revoking clears its rights where a named entry is
            // deleted.
            if (t.kind == trustee::other)
                setperms(e, 0);
            else
                acl_delete_entry(acl, e);
        }
    } else {
        acl_entry_t e = findentry(acl, t, true);
        if (!e) return false;
        unsigned now = permsof(e);
        // Starting from r-x (5), granting 2 gives 7, denying 4 gives 1 and setting 2 gives 2.
        setperms(e, m == mode::grant ? (now | perms) : m == mode::deny ? (now & ~perms) : perms);
    }
    // The mask caps named users and all groups. Without recalculation an old mask of r-- would
    // leave a trustee just given rwx with read only.
    return acl_calc_mask(&acl) == 0;
}

}  // namespace

// Changes the access list (and, with inherit on a folder, the default list)
// of the object open at fd. 0, or the errno of the failing step; `step`
// names it ("get", "set").
int changeacl(int fd, const trustee& t, unsigned perms, int accessmode, bool inherit, bool replace,
              const char*& step) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        step = "get";
        return errno;
    }
    mode m = static_cast<mode>(accessmode);
    step = "get";
    acl_t acl = acl_get_fd(fd);
    if (!acl) return errno;
    if (replace) strip(acl);
    step = "set";
    // The chain stops at the first failure, so a list that could not be changed or is not valid
    // never reaches the object.
    bool ok = apply(acl, t, perms, m) && acl_valid(acl) == 0 && acl_set_fd(fd, acl) == 0;
    // A failure must not come back as 0, which means success, so EINVAL replaces an empty errno.
    // The value is taken before acl_free could alter it.
    int err = ok ? 0 : (errno ? errno : EINVAL);
    acl_free(acl);
    if (!ok) return err;
    if (inherit && S_ISDIR(st.st_mode)) {
        // acl_set_fd handles the access list only, and the default list needs a path. For
        // descriptor 7, /proc/self/fd/7 leads to the object already open, even if its name has
        // since been moved to something else. The access list is written by now and stays changed
        // if a step below fails.
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        acl_t def = acl_get_file(self.c_str(), ACL_TYPE_DEFAULT);
        // A folder without a default list yields an empty list rather than an error.
        if (def && acl_entries(def) == 0) {
            acl_free(def);
            def = nullptr;
        }
        // A default list needs owner, group and other entries to be valid, so a missing one starts
        // from the folder's mode as read before the change: 0750 gives rwx, r-x and ---.
        if (!def) def = acl_from_mode(st.st_mode & 07777);
        if (!def) return errno;
        if (replace) strip(def);
        ok = apply(def, t, perms, m) && acl_valid(def) == 0 && acl_set_file(self.c_str(), ACL_TYPE_DEFAULT, def) == 0;
        err = ok ? 0 : (errno ? errno : EINVAL);
        acl_free(def);
        if (!ok) return err;
    }
    return 0;
}

// Windows access rights to rwx: the generic rights and the file rights
// that read, write and execute.
unsigned permsfromrights(unsigned rights) {
    unsigned p = 0;
    if (rights & 0x10000000u) p |= kRead | kWrite | kExec;                  // GENERIC_ALL
    if ((rights & 0x001F01FFu) == 0x001F01FFu) p |= kRead | kWrite | kExec;  // FILE_ALL_ACCESS
    if (rights & 0x80000000u || rights & 0x0001u) p |= kRead;               // GENERIC_READ, FILE_READ_DATA
    if (rights & 0x40000000u || rights & 0x0006u) p |= kWrite;              // GENERIC_WRITE, FILE_WRITE/APPEND_DATA
    if (rights & 0x20000000u || rights & 0x0020u) p |= kExec;               // GENERIC_EXECUTE, FILE_EXECUTE
    return p;
}

// Opens a folder (or file) for changing its lists: no final link followed,
// retried every 100 ms for 5 s while it does not exist yet. -1 with errno.
int openobject(std::string path) {
    // A trailing slash makes the system resolve a final link despite O_NOFOLLOW. One separator is
    // dropped here, while a lone "/" stays as it is.
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    auto begin = std::chrono::steady_clock::now();
    for (;;) {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        // Kept aside because the clock call may change errno, which the caller reads after -1.
        int err = errno;
        // Time alone ends the retries, whatever the error, so a path that keeps failing blocks the
        // caller for about 5 s.
        if (std::chrono::steady_clock::now() - begin >= std::chrono::milliseconds(5000)) {
            errno = err;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The folder entry points' common end: open, change, log under the
// entry's name.
int securefolder(const char* entry, const char* folder, const trustee& t, unsigned perms, bool replace) {
    int fd = openobject(folder);
    if (fd < 0) {
        int err = errno;
        loginfo("%s _ createfile failed. '%s':%lu", entry, errtext(err), static_cast<unsigned long>(err));
        return 0;
    }
    const char* step = "";
    // Mode 2 is set: the trustee ends up with exactly perms, not a union with earlier rights.
    // Inheritance is on, so the default list gets the same entry.
    int err = changeacl(fd, t, perms, 2, true, replace, step);
    close(fd);
    if (err) {
        loginfo("%s _ %s failed. '%s':%lu", entry, std::strcmp(step, "get") == 0 ? "getsecurityinfo" : "setsecurityinfo",
                errtext(err), static_cast<unsigned long>(err));
        return 0;
    }
    return 1;
}

}  // namespace bxsetup

using namespace bxsetup;

int bxsetuphlp_setsecurityitem(const char* object, int objecttype, int accessmode, w32::DWORD rights,
                               w32::DWORD inheritance, int authority, int count, w32::DWORD sub0, w32::DWORD sub1,
                               w32::DWORD sub2, w32::DWORD sub3, w32::DWORD sub4, w32::DWORD sub5, w32::DWORD sub6,
                               w32::DWORD sub7) {
    constexpr const char* e = "bxsetuphlp_setsecurityitem";
    if (!object) return 0;
    // Files and folders only (SE_FILE_OBJECT).
    if (objecttype != 1 || accessmode < 1 || accessmode > 4) {
        loginfo("%s _ getnamedsecurityinfo failed. [%lu] '%s':%lu", e, 87ul, errtext(EINVAL), 87ul);
        return 0;
    }
    // The upper limit of count is the size of subs, which the loop below indexes.
    if (count < 1 || count > 8 || authority < 0 || authority > 255) {
        loginfo("%s _ allocateandinitializesid failed. '%s':%lu", e, errtext(EINVAL), 87ul);
        return 0;
    }
    const w32::DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    std::string sid = "S-1-" + std::to_string(authority);
    // Authority 5 with count 2 and the values 32 and 544 gives "S-1-5-32-544"; values past count
    // are ignored.
    for (int i = 0; i < count; ++i) sid += "-" + std::to_string(subs[i]);
    auto t = trusteefromsid(sid);
    if (!t) {
        loginfo("%s _ setentriesinacl failed. [%lu] '%s':%lu", e, 1332ul, "No mapping between account names and security IDs was done.", 1332ul);
        return 0;
    }
    int fd = openobject(object);
    if (fd < 0) {
        int err = errno;
        loginfo("%s _ getnamedsecurityinfo failed. [%lu] '%s':%lu", e, static_cast<unsigned long>(err), errtext(err),
                static_cast<unsigned long>(err));
        return 0;
    }
    const char* step = "";
    // Either of the two low inheritance bits asks for the default list too: 2 does, 4 does not.
    // Entries of other trustees stay, as replace is false.
    int err = changeacl(fd, *t, permsfromrights(rights), accessmode, (inheritance & 3) != 0, false, step);
    close(fd);
    if (err) {
        loginfo("%s _ %s failed. [%lu] '%s':%lu", e, std::strcmp(step, "get") == 0 ? "getnamedsecurityinfo" : "setnamedsecurityinfo",
                static_cast<unsigned long>(err), errtext(err), static_cast<unsigned long>(err));
        return 0;
    }
    return 1;
}

// The system account is user id 0, root. It gets rwx, and the entries of other trustees stay.
int bxsetuphlp_addlocalsystemfoldersecurity_ntfs(const char* folder) {
    constexpr const char* e = "bxsetuphlp_addlocalsystemfoldersecurity_ntfs";
    if (!folder || !*folder) return 0;
    return securefolder(e, folder, trustee{trustee::user, 0}, kRead | kWrite | kExec, false);
}

// The account text is "name:letter", where the name is an account or a SID. "Users:r" gives r-x to
// Users.
int bxsetuphlp_addsidtosecurity_ntfs(const char* folder, const char* account, int replace) {
    constexpr const char* e = "bxsetuphlp_addsidtosecurity_ntfs";
    if (!folder || !*folder || !account) return 0;
    std::string text = account;
    // The last colon separates the rights, so the name itself may contain colons.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        loginfo("%s _ No access rights specified in input string.", e);
        return 0;
    }
    // Only the first character after the colon counts, in either case. A text that ends with the
    // colon gives 0 and is refused below.
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(colon + 1 < text.size() ? text[colon + 1] : 0)));
    unsigned perms = letter == 'f' ? (kRead | kWrite | kExec) : letter == 'r' ? (kRead | kExec) : letter == 'w' ? (kWrite | kExec) : 0;
    if (!perms) {
        loginfo("%s _ Invalid access rights specified in input string.", e);
        return 0;
    }
    std::string name = text.substr(0, colon), sid;
    // The capital "S-" prefix alone decides that the name is a SID and skips the account lookup.
    if (text.rfind("S-", 0) == 0) {
        sid = name;
        if (!trusteefromsid(sid)) {
            loginfo("%s _ ConvertStringSidToSid failed. '%s':%lu", e, "The security ID structure is invalid.", 1337ul);
            return 0;
        }
    } else {
        auto found = sidfromaccount(name);
        if (!found) {
            loginfo("%s _ LookupAccountName failed. '%s':%lu", e, "No mapping between account names and security IDs was done.", 1332ul);
            return 0;
        }
        sid = *found;
    }
    // Both branches leave a SID text, so the trustee is made here for either of them.
    auto t = trusteefromsid(sid);
    if (!t) {
        loginfo("%s _ IsValidSid failed. '%s':%lu", e, "The security ID structure is invalid.", 1337ul);
        return 0;
    }
    return securefolder(e, folder, *t, perms, replace != 0);
}
