// The loopback SMTP server of the gateway's tests (smtppeer.py under
// /usr/bin/python3), started in a folder of its own and stopped with the
// object; every wait is bounded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "peerprocess.h"

namespace smtptest {

class SmtpPeer {
public:
    // extra: smtppeer.py options (--starttls CERT KEY, --auth U:P, ...).
    SmtpPeer(const std::string& folder, const std::vector<std::string>& extra);
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return peer_->port(); }
    // The stored mails: N.eml with N.json, from 1.
    int mailCount() const;
    nlohmann::json envelope(int n) const;
    // mailinfo.py's reading of mail n.
    nlohmann::json mail(int n) const;
    std::string mailPath(int n) const;

private:
    std::string folder_;
    std::optional<ulvtest::PeerProcess> peer_;
};

// Runs a program without a shell; its standard output, or empty on failure.
std::string runCapture(const std::vector<std::string>& argv, int* status = nullptr);

// A test CA and a server certificate for 127.0.0.1 made with openssl:
// folder/ca.pem, folder/server.pem, folder/server.key. False on failure.
bool makeTestCertificates(const std::string& folder);

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int closedPort();

}  // namespace smtptest
