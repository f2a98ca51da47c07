/*
 * Spawns the peer and polls for two events, its port file or its early end, until the start wait
 * is over. The destructor hands a peer that is still running to stopChild, which asks first and
 * kills later.
 */
#include "peerprocess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sandbox.h"
#include "waits.h"

extern char** environ;

namespace ulvtest {

PeerProcess::PeerProcess(std::vector<std::string> argv, const std::string& portFile) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // The list always ends in a null pointer, so a size below 2 means that no program was named.
    if (args.size() < 2 || posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < until) {
        if (::access(portFile.c_str(), F_OK) == 0) {
            port_ = std::atoi(readFile(portFile).c_str());
            break;
        }
        int status = 0;
        // The child is reaped here, so its pid is forgotten: the destructor could otherwise signal
        // an unrelated process that was given the same number.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PeerProcess::~PeerProcess() {
    if (pid_ > 0) stopChild(pid_);
}

void stopChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // A result of 0 means still running; the pid or an error ends the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace ulvtest
