// The descriptors open at start, recorded before any other code of the
// program runs (every program links this library), and /dev/null onto the
// closed standard ones.
#include "w32/startfds.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>

namespace w32::startfds {

namespace {

// Descriptors above this are taken as not handed over: a program is not
// started with so many.
constexpr int kRecorded = 1024;

std::bitset<kRecorded>& record() {
    static std::bitset<kRecorded> open;
    return open;
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Runs when the library is loaded, before the program's own constructors.
__attribute__((constructor(101))) void takeRecord() {
    std::bitset<kRecorded>& open = record();
    for (int fd = 0; fd < kRecorded; ++fd) open[static_cast<std::size_t>(fd)] = isOpen(fd);
    for (int fd = 0; fd <= 2; ++fd) {
        if (open[static_cast<std::size_t>(fd)]) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

}  // namespace

bool wasOpen(int fd) { return fd >= 0 && fd < kRecorded && record()[static_cast<std::size_t>(fd)]; }

}  // namespace w32::startfds
