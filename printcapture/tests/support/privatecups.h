// A private CUPS scheduler for tests and the demo: its own ServerRoot,
// ServerBin, spool, state, cache, logs, printcap and keychain under a folder
// (mode 0755 all the way up, as cupsd wants), so that beside a system CUPS
// it writes nothing of the machine's; listening only on a socket file, with
// ULV_ROOT passed to its filters and backends. Started as root, stopped by
// its pid.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace ulvtest {
class Sandbox;
}

namespace pctest {

class PrivateCups {
public:
    // Prepares the tree under dir, its ServerBin links to what systemBin
    // (the machine's ServerBin) holds but the suite's own programs, cupsd
    // logging at logLevel ("warn" is Debian's default); nothing runs yet.
    PrivateCups(const std::string& dir, const std::string& ulvRoot, const std::string& systemBin = "/usr/lib/cups",
                const std::string& logLevel = "debug");
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts cupsd and waits (bounded) until its socket takes connections.
    // False with why().
    bool start();
    void stop();
    bool running() const { return pid_ > 0; }
    const std::string& why() const { return why_; }

    // For the clients: the value of CUPS_SERVER, and for the set-up CUPS_SERVERBIN.
    std::string socket() const { return dir_ + "/run/cups.sock"; }
    std::string serverBin() const { return dir_ + "/serverbin"; }
    std::string errorLog() const { return dir_ + "/log/error_log"; }
    std::string filesConf() const { return dir_ + "/etc/cups-files.conf"; }
    std::string printcap() const { return dir_ + "/state/printcap"; }

    // Why cupsd cannot run here (not root, AppArmor confinement), or empty.
    static std::string cannotRun();

private:
    std::string dir_, ulvRoot_, why_;
    pid_t pid_ = -1;
};

// For a test: opens the sandbox's folders to other users, starts a
// private cupsd in box/cups for ULV_ROOT box/root and points the sandbox's
// CUPS_SERVER and CUPS_SERVERBIN at it. Null with why set when cupsd cannot
// run here (skip) or did not start (fail: *failed true). systemBin and
// logLevel: as for PrivateCups.
std::unique_ptr<PrivateCups> startForTest(ulvtest::Sandbox& box, std::string& why, bool* failed,
                                          const std::string& systemBin = "/usr/lib/cups",
                                          const std::string& logLevel = "debug");

}  // namespace pctest
