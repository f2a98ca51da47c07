// Internal: starting a child with posix_spawn and reaping children that
// nobody waits for; shared by CreateProcess and ShellExecute.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "w32/types.h"

namespace w32::detail {

struct SpawnRequest {
    std::string program;                              // absolute path
    std::vector<std::string> argv;                    // argv[0] included
    const std::vector<std::string>* environment = nullptr;  // null: inherit
    std::string directory;                            // empty: inherit
    bool inheritDescriptors = false;                  // false: only 0-2
};

// The Windows error for a program file that cannot be started (0 when it
// looks startable): missing, a folder, not executable.
DWORD checkProgram(const std::string& path);
// Starts the child: 0 and its pid, or a Windows error.
DWORD spawn(const SpawnRequest& request, pid_t* pid);
// A pidfd for a child, or -1 where the kernel has none.
int openPidfd(pid_t pid);
// Takes over a child (and its pidfd, may be -1) that nobody will wait for:
// a background thread reaps it when it ends.
void reapLater(pid_t pid, int pidfd);

// `path` made absolute against the current folder.
std::string absolutePath(const std::string& path);
// The first executable file `name` in the absolute entries of PATH, or "".
std::string findInPath(const std::string& name);
// Splits the arguments of a command line that has no program token.
std::vector<std::u16string> splitArguments(std::u16string_view parameters);

}  // namespace w32::detail
