// A real directory for the tests: Debian's slapd, run from a folder of the
// test on loopback with its own configuration and data, started and ended
// by the test. Its entries lie below dc=example,dc=com: four persons
// (uid=ann, bob, cat, dan under ou=people, each with a fax number) and the
// group cn=Sales,ou=groups holding all four.
#pragma once

#include <sys/types.h>

#include <string>

namespace mbtest {

class SlapDirectory {
public:
    struct Options {
        int idleTimeout = 0;  // seconds after which slapd closes an idle connection; 0: never
        std::string certFile;  // with both, it listens for ldaps:// as well and offers StartTLS
        std::string keyFile;
    };
    // Writes the configuration and the data into `folder` (made) and
    // starts slapd; started() tells whether it answers.
    SlapDirectory(const std::string& folder, const Options& options);
    ~SlapDirectory();
    SlapDirectory(const SlapDirectory&) = delete;
    SlapDirectory& operator=(const SlapDirectory&) = delete;

    bool started() const { return pid_ > 0; }
    std::string uri() const;       // ldap://127.0.0.1:port
    std::string ldapsUri() const;  // ldaps://127.0.0.1:port
    int port() const { return port_; }
    static constexpr const char* kBase = "dc=example,dc=com";
    static constexpr const char* kAdminDn = "cn=admin,dc=example,dc=com";
    static constexpr const char* kAdminPassword = "secret";
    static std::string memberDn(const char* uid) { return std::string("uid=") + uid + ",ou=people," + kBase; }

    // Ends slapd, and with it every connection; start() runs it again on
    // the same ports. Both wait for what they do (bounded).
    void stop();
    bool start();

private:
    std::string folder_;
    int port_ = 0;
    int tlsPort_ = 0;  // 0: no TLS
    pid_t pid_ = -1;
};

// Whether a TCP connection to 127.0.0.1:port (the test's own, to its own
// directory) has been closed by the directory and none is open any more
// (Linux's /proc/net/tcp).
bool peerClosedConnectionTo(int port);

}  // namespace mbtest
