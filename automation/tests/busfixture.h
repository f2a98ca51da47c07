// A private session bus for the service's tests: a dbus-daemon of its own
// in the sandbox, with the sandbox's per-user service folder, so that the
// service starts by activation from the file bxfaxapi writes. The sandbox's
// environment (set before start) is what the daemon and the service see.
// Stopping ends the service first, then the daemon; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "sandbox.h"
#include "waits.h"

namespace bxfaxapitest {

struct RunResult {
    int exitCode = -1;  // -1 when it did not end within the time-out (killed)
    std::string out, err;
};

// Runs a program without a shell, with extra environment, and waits for it
// up to `seconds`.
RunResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
              int seconds = 60);

class PrivateBus {
public:
    // admitOtherUsers: the bus takes connections of every uid, as a shared,
    // containerised or TCP session bus may (the sandbox's folder is opened
    // for search so that they reach the socket).
    explicit PrivateBus(ulvtest::Sandbox& box, bool admitOtherUsers = false);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool up() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    pid_t daemonPid() const { return daemon_; }
    // The pid of the process owning the bus name, 0 when none.
    pid_t ownerPid(const std::string& name) const;
    // Waits up to `seconds` until the name has no owner.
    bool waitNameGone(const std::string& name, int seconds = ulvtest::kStartWait.count()) const;

private:
    ulvtest::Sandbox& box_;
    pid_t daemon_ = -1;
    std::string address_;
};

// A program running beside the test with its output in a file: read while
// it runs, stopped (SIGKILL) at the latest when the object goes.
class Background {
public:
    Background(const std::vector<std::string>& argv, const std::string& outPath);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool started() const { return pid_ > 0; }
    // Whether it has not ended yet.
    bool running() const { return ulvtest::running(pid_); }
    std::string output() const;
    // Waits up to `seconds` until the output holds text; false at once when
    // the program ended without writing it.
    bool waitForOutput(const std::string& text, int seconds = ulvtest::kStartWait.count()) const;
    // Waits up to `seconds` for the end; the exit code, -1 when killed.
    int wait(int seconds = ulvtest::kStartWait.count());

private:
    pid_t pid_ = -1;
    std::string out_;
};

// The program folder of the build and the automation tests' folder.
std::string programPath(const std::string& name);

}  // namespace bxfaxapitest
