// The loopback web site of the password reset tests (resetpeer.py under
// /usr/bin/python3, HTTPS with a test CA): started in a folder of its own,
// stopped with the object; every wait is bounded.
#pragma once

#include <optional>
#include <string>

#include "peerprocess.h"

namespace formtest {

class ResetPeer {
public:
    ResetPeer(const std::string& folder, const std::string& serverPem);
    ResetPeer(const ResetPeer&) = delete;
    ResetPeer& operator=(const ResetPeer&) = delete;

    int port() const { return peer_->port(); }
    // The next answers.
    void answer(int status, const std::string& body) const;
    // "<path with query> <user agent>" per request, one a line.
    std::string requests() const;

private:
    std::string folder_;
    std::optional<ulvtest::PeerProcess> peer_;
};

}  // namespace formtest
