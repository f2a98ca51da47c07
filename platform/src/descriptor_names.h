// The names that lead to one of the process's own descriptors.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace w32::detail {

// The descriptor a name such as /dev/stdout, /dev/fd/N or /proc/self/fd/N
// leads to; -1 when the name is not one of those spellings.
inline int descriptorOf(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"),
                                      "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string n = name.substr(prefix.size());
        if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::atoi(n.c_str());
    }
    return -1;
}

}  // namespace w32::detail
