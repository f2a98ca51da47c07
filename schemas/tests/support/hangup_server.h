// A TLS server on 127.0.0.1 (random port) that hangs up on every client at
// a chosen point of its request: right after the handshake, once the
// request's headers are in, or with "413 Request Entity Too Large" sent
// after the headers while the body is still coming (as a proxy that limits
// uploads does). The client's writes after that meet a closed connection.
// The server's thread holds SIGPIPE for itself only, so the process's other
// threads keep whatever disposition the test gives them. Every wait is
// bounded; the server stops when it is destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "childrun.h"

namespace loopback {

enum class HangUp { AfterHandshake, AfterHeaders, RefuseUpload };

// For a case's name in a test's trace.
const char* hangUpName(HangUp when);

class HangUpServer {
public:
    // serverPem: the server's key and certificate (TestPki::serverPem).
    HangUpServer(const std::string& serverPem, HangUp when);
    ~HangUpServer();
    HangUpServer(const HangUpServer&) = delete;
    HangUpServer& operator=(const HangUpServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string hostAndPort() const;
    // "https://127.0.0.1:<port>"
    std::string url() const;
    // Handshakes completed so far.
    int handshakes() const { return handshakes_; }

private:
    void run();
    void serve(int fd);
    HangUp when_;
    void* context_ = nullptr;  // SSL_CTX
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

}  // namespace loopback

// The start of a test that a hang-up may end with SIGPIPE: outside the child
// it runs the current test again in a child (loopback::rerunInChild), checks
// that the child exited with 0 and leaves the test; in the child it does
// nothing. For a test body that includes <gtest/gtest.h>.
#define LOOPBACK_RUN_HANG_UP_TEST_IN_CHILD()                                                                 \
    do {                                                                                                     \
        if (!loopback::inChild()) {                                                                          \
            const auto* const info_ = ::testing::UnitTest::GetInstance()->current_test_info();               \
            const auto child = loopback::rerunInChild(std::string(info_->test_suite_name()) + "." + info_->name()); \
            ASSERT_TRUE(child.exited) << "the child was ended by a signal (or ran over its time)";           \
            EXPECT_EQ(child.code, 0);                                                                        \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
