// Outside references for the codec and converter tests: Debian's Python
// (its codecs) and iconv, run as child processes inside the test's sandbox.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sandbox.h"

namespace utf8test {

// Standard output of a command; *status (when given) gets its exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Standard output of a Python program (stored in the sandbox's runtime
// folder); Debian's interpreter is named explicitly.
inline std::string python(const std::string& program, int* status = nullptr) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = std::string(runtime ? runtime : "/nonexistent") + "/reference.py";
    if (!ulvtest::writeFile(path, program)) return {};
    return run("/usr/bin/python3 " + path, status);
}

}  // namespace utf8test
