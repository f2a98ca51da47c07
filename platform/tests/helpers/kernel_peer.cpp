// A second process for the kernel-object tests. Commands:
//   mutex-hold NAME       take the named mutex, print "held", then read a line:
//                         "release" releases it; end of input exits holding it
//   event-set NAME        open the named event and set it
//   mapping-write NAME V  open the named mapping and store the 32-bit V at its start
//   lock-file PATH        open an object's file as any process could (for
//                         writing, else for reading) and hold read locks on
//                         its first bytes: "locked", then wait to be killed;
//                         "fail <errno>" when it cannot
// Exit status 0 on success, 2 for bad arguments, 3 when a call fails.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "w32/error.h"
#include "w32/mapping.h"
#include "w32/sync.h"

using namespace w32;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string command = argv[1];
    const char* name = argv[2];
    if (command == "mutex-hold") {
        HANDLE m = CreateMutexA(nullptr, FALSE, name);
        if (!m || WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) return 3;
        std::cout << "held" << std::endl;
        std::string line;
        if (!std::getline(std::cin, line)) return 0;  // exits owning it
        if (line == "release" && !ReleaseMutex(m)) return 3;
        CloseHandle(m);
        return 0;
    }
    if (command == "event-set") {
        HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
        if (!e || !SetEvent(e)) return 3;
        CloseHandle(e);
        return 0;
    }
    if (command == "mapping-write" && argc == 4) {
        HANDLE m = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (!m) return 3;
        auto* value = static_cast<std::uint32_t*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, sizeof(std::uint32_t)));
        if (!value) return 3;
        *value = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0));
        UnmapViewOfFile(value);
        CloseHandle(m);
        return 0;
    }
    if (command == "lock-file") {
        int fd = open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 3;  // presence, guard and ownership
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            std::cout << "fail " << errno << std::endl;
            return 3;
        }
        std::cout << "locked" << std::endl;
        sleep(30);  // the test ends us
        return 0;
    }
    return 2;
}
