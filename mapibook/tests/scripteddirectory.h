// A directory on loopback that takes connections and then falls silent for
// good: at once (an ldaps:// client's ClientHello is never answered), or
// after answering the first request, StartTLS, with success; or that takes
// each connection's first request and resets the connection without an
// answer; or that answers the first request with entries without end, as a
// directory that ignores the size limit it is asked for. Connections are held until release() or the directory's end; its
// thread holds SIGPIPE for itself only; every wait is bounded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mbtest {

class ScriptedDirectory {
public:
    enum Mode { Silent, SilentAfterStartTls, ResetAtFirstRequest, Endless };
    explicit ScriptedDirectory(Mode mode);
    ~ScriptedDirectory();
    ScriptedDirectory(const ScriptedDirectory&) = delete;
    ScriptedDirectory& operator=(const ScriptedDirectory&) = delete;

    // With the scheme given, else ldaps:// when silent at once and ldap://
    // otherwise.
    std::string uri(const char* scheme = nullptr) const;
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
