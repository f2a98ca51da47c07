// A peer program a test talks to (a loopback server under /usr/bin/python3,
// say): started without a shell, asked for the port it listens on through a
// file it writes, and stopped with the object (SIGTERM, then SIGKILL).
// Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ulvtest {

class PeerProcess {
public:
    // Starts argv and waits for portFile to appear (written whole, by a
    // rename), as long as the program runs and up to kStartWait (waits.h);
    // port() is 0 when the program could not start, ended first or wrote no
    // port.
    PeerProcess(std::vector<std::string> argv, const std::string& portFile);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Ends a child: SIGTERM, SIGKILL when it has not ended after 5 s; reaped.
void stopChild(pid_t pid);

}  // namespace ulvtest
