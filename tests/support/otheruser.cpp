/*
 * Forks, drops to the other user and turns the body's result into the child's exit code. Groups
 * and gid are dropped before the uid, because afterwards the right to change them is gone.
 */
#include "otheruser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ulvtest {

int asOtherUser(const std::function<int()>& body) {
    if (::geteuid() != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
            ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace ulvtest
