#include "w32/stdstreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include "descriptor_names.h"

namespace w32::stdstreams {

bool isStandardOutput(const std::string& name) {
    if (name.empty()) return false;
    if (detail::descriptorOf(name) == STDOUT_FILENO) return true;
    struct stat out {}, named {};
    if (::fstat(STDOUT_FILENO, &out) != 0) return false;
    if (!S_ISREG(out.st_mode) && !S_ISFIFO(out.st_mode) && !S_ISSOCK(out.st_mode)) return false;
    return ::stat(name.c_str(), &named) == 0 && named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

}  // namespace w32::stdstreams
