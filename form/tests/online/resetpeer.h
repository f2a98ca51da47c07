// The loopback web site of the password reset tests (resetpeer.py under
// /usr/bin/python3, HTTPS with a test CA): started in a folder of its own,
// stopped with the object; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>

namespace formtest {

class ResetPeer {
public:
    ResetPeer(const std::string& folder, const std::string& serverPem);
    ~ResetPeer();
    ResetPeer(const ResetPeer&) = delete;
    ResetPeer& operator=(const ResetPeer&) = delete;

    int port() const { return port_; }
    // The next answers.
    void answer(int status, const std::string& body) const;
    // "<path with query> <user agent>" per request, one a line.
    std::string requests() const;

private:
    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace formtest
