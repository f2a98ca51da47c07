// What another user does on the machine, for tests of folders shared with
// other users: the body runs in a child process as uid 65534 (its group, no
// other groups) and its exit code comes back.
#pragma once

#include <sys/types.h>

#include <functional>

namespace ulvtest {

inline constexpr uid_t kOtherUid = 65534;

// The body's exit code as uid 65534; -1 when the tests do not run as root
// (such tests skip), 126 when the user could not be taken, 128 + the signal
// when the child was killed.
int asOtherUser(const std::function<int()>& body);

}  // namespace ulvtest
