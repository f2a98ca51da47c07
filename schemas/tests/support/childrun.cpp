/*
 * Starts the test program again for a single test and waits for it, so that the test can crash or
 * limit its memory without harming the parent. rerunInChild passes the test's name as an argument
 * and a marker through the environment; in the new process inChild finds the marker, and the test
 * may then call limitAddressSpace on itself. A child that cannot be started or overruns its time
 * is reported by ChildResult's default values.
 */
#include "childrun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace loopback {

namespace {
constexpr const char* kMarker = "ULV_CHILD_RUN";
}

ChildResult rerunInChild(const std::string& test)
{
    ChildResult result;
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test};
    std::vector<char*> argv;
    // Pointers are taken once the vector is complete: growing it could move the strings and leave
    // them dangling.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kMarker) + "=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    int status = 0;
    rusage usage{};
    for (;;) {
        // With WNOHANG the call gives 0 while the child still runs, which leads on to the deadline
        // check.
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return result;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so no zombie is left behind.
            wait4(pid, &status, 0, &usage);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.peakRssKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    }
    return result;
}

bool inChild()
{
    return std::getenv(kMarker) != nullptr;
}

void limitAddressSpace(std::uint64_t extraBytes)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    // The first field of statm is the total size in pages: 50,000 pages of 4,096 bytes allow
    // 204,800,000 bytes plus the extra.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extraBytes;
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
}

}  // namespace loopback
