// Test helper: opens and closes a file through CreateFileA in a loop, as a
// sweep of leftovers or a second reader does beside a running program.
// Usage: ulvtest_file_opener <path> <access> <share> <flags> <count> (numbers
// in hex but the count). Descriptor 3 gets "started" after the first try
// and "opened N refused M other K" at the end.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"

namespace {

void say(const std::string& s) {
    if (write(3, s.data(), s.size()) != static_cast<ssize_t>(s.size())) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    alarm(120);
    auto access = static_cast<w32::DWORD>(std::strtoul(argv[2], nullptr, 16));
    auto share = static_cast<w32::DWORD>(std::strtoul(argv[3], nullptr, 16));
    auto flags = static_cast<w32::DWORD>(std::strtoul(argv[4], nullptr, 16));
    long count = std::strtol(argv[5], nullptr, 10);
    long opened = 0, refused = 0, other = 0;
    for (long i = 0; i < count; ++i) {
        w32::HANDLE h = w32::CreateFileA(argv[1], access, share, nullptr, w32::OPEN_EXISTING,
                                         flags | w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != w32::INVALID_HANDLE_VALUE) {
            ++opened;
            w32::CloseHandle(h);
        } else if (w32::GetLastError() == w32::ERROR_SHARING_VIOLATION) {
            ++refused;
        } else {
            ++other;
        }
        if (i == 0) say("started\n");
    }
    say("opened " + std::to_string(opened) + " refused " + std::to_string(refused) + " other " +
        std::to_string(other) + "\n");
    return 0;
}
