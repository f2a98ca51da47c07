// Windows security identifiers of the accounts the installers name, and
// what they are here:
//   S-1-5-18       "NT AUTHORITY\SYSTEM"     root
//   S-1-5-32-544   "BUILTIN\Administrators"  group sudo (root is always one)
//   S-1-5-32-545   "BUILTIN\Users"           group users
//   S-1-1-0        "Everyone"                the other entry
//   S-1-22-1-<uid> "Unix User\<name>"        that user
//   S-1-22-2-<gid> "Unix Group\<name>"       that group
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace bxsetup {

struct trustee {
    enum kind_t { user, group, other } kind = other;
    unsigned id = 0;  // uid or gid
};

// A SID text to its trustee; nothing for a malformed or unknown SID (or a
// group that this machine lacks).
std::optional<trustee> trusteefromsid(const std::string& sid);
// "domain\name" (or the bare name) of a SID; nothing when unknown.
std::optional<std::string> accountfromsid(const std::string& sid);
// An account name ("BUILTIN\Users", "Users", "Everyone", a user or a group
// name, "Unix User\name") to its SID text.
std::optional<std::string> sidfromaccount(const std::string& account);

}  // namespace bxsetup
