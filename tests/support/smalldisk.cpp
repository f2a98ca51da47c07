/*
 * Mounts a tmpfs of limited size in a mount namespace of the process's own.
 */
#include "smalldisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulvtest {

bool privateMounts() {
    // The new namespace must come before the recursive private mark, which keeps later mounts from
    // spreading to the namespace it was copied from.
    static const bool done = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

SmallDisk::SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    mounted_ = ::mkdir(folder.c_str(), 0755) == 0 && privateMounts() &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace ulvtest
