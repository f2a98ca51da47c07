/*
 * Bounds address space either for a shell command, by a ulimit prefix, or for the calling process,
 * by setrlimit. Both ask addressSanitizer() first and set no cap in such a build.
 */
#include "addresslimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace ulvtest {

bool addressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

std::string addressLimitPrefix(unsigned long kilobytes) {
    return addressSanitizer() ? std::string() : "ulimit -v " + std::to_string(kilobytes) + " && ";
}

bool limitAddressSpace(unsigned long long extraBytes) {
    if (addressSanitizer()) return false;
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) return false;
    // The first field of statm counts pages: 1000 pages of 4096 bytes plus 1048576 extra bytes
    // give a cap of 5144576.
    const rlim_t cap = static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extraBytes);
    const rlimit bound{cap, cap};
    return setrlimit(RLIMIT_AS, &bound) == 0;
}

}  // namespace ulvtest
