// A directory on loopback that takes connections and then falls silent for
// good: at once (an ldaps:// client's ClientHello is never answered), or
// after answering the first request, StartTLS, with success. Connections
// are held until release() or the directory's end; every wait is bounded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mbtest {

class SilentDirectory {
public:
    enum Mode { Silent, SilentAfterStartTls };
    explicit SilentDirectory(Mode mode);
    ~SilentDirectory();
    SilentDirectory(const SilentDirectory&) = delete;
    SilentDirectory& operator=(const SilentDirectory&) = delete;

    // ldaps:// when silent at once, else ldap://.
    std::string uri() const;
    // Closes the connections taken so far (a bound for a client that does
    // not end by itself).
    void release();

private:
    void run();
    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex m_;
    std::vector<int> held_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace mbtest
