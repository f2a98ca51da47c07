// Test helper: opens a file through CreateFileA and holds it until killed.
// Usage: ulvtest_file_holder <path> <access> <share> (numbers in hex). The
// outcome goes to descriptor 3 as "ok" or "error <code>".
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "w32/error.h"
#include "w32/file.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    alarm(120);
    auto access = static_cast<w32::DWORD>(std::strtoul(argv[2], nullptr, 16));
    auto share = static_cast<w32::DWORD>(std::strtoul(argv[3], nullptr, 16));
    w32::HANDLE h = w32::CreateFileA(argv[1], access, share, nullptr, w32::OPEN_ALWAYS, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string answer = h == w32::INVALID_HANDLE_VALUE ? "error " + std::to_string(w32::GetLastError()) : "ok";
    if (write(3, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return 3;
    close(3);
    for (;;) pause();
}
