// The submission against a scripted SMTP server on loopback that goes
// silent or hangs up at a chosen point: every wait ends within the stall
// time, and a server that closes fails the send without ending the process.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pipechild.h"
#include "sandbox.h"
#include "smtpsubmit.h"
#include "waits.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the server does once the client has sent DATA.
enum class AfterData {
    SilentAfterDot,     // takes the mail, then never answers again (QUIT neither)
    SilentAfterAccept,  // answers the final dot with 250, then never again
    CloseAtOnce,     // answers 354, then resets the connection mid-upload
    SlowReader,      // reads the mail at a slow but steady pace, then accepts it
    StopsReading,    // reads the start of the mail, then nothing more
};

// One connection, served on a thread of its own; every wait of the thread
// is bounded and it ends with the object.
class ScriptedSmtp {
public:
    // silentTo: a command (MAIL, RCPT or DATA) the server never answers,
    // nor anything after it; empty: the mode decides.
    explicit ScriptedSmtp(AfterData mode, std::string silentTo = {}) : mode_(mode), silentTo_(std::move(silentTo)) {
        listener_ = ulvtest::listenOnLoopback(port_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedSmtp() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    bool sawFinalDot() const { return sawDot_; }
    // The client closed the connection while the server was still silent.
    bool sawClientClose() const { return sawClose_; }

private:
    // Waits (100 ms at a time, so the stop flag is seen) for fd to be readable.
    bool readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, 100);
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
        return false;
    }
    bool say(int fd, const std::string& line) {
        return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }
    // The next command line, empty when the client went away.
    std::string command(int fd, std::string& pending) {
        for (;;) {
            const auto end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            char buffer[4096];
            if (!readable(fd)) return {};
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void serve() {
        // The server's own writes to a client that left must not end the
        // test: held for this thread only, the client's thread keeps the
        // default.
        ulvtest::holdPipeSignalOnThisThread();
        if (!readable(listener_)) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string pending;
        say(fd, "220 scripted ESMTP\r\n");
        for (std::string line = command(fd, pending); !line.empty(); line = command(fd, pending)) {
            if (!silentTo_.empty() && line.rfind(silentTo_, 0) == 0) {
                // Read whatever comes (QUIT too), answer nothing, until the
                // client closes.
                char buffer[4096];
                ssize_t n = 1;
                while (readable(fd) && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                }
                sawClose_ = n == 0;
                break;
            }
            if (line.rfind("EHLO", 0) == 0) {
                say(fd, "250-scripted\r\n250 8BITMIME\r\n");
            } else if (line.rfind("DATA", 0) == 0) {
                say(fd, "354 go ahead\r\n");
                if (mode_ == AfterData::StopsReading) {
                    char buffer[65536];
                    if (readable(fd)) (void)::recv(fd, buffer, sizeof buffer, 0);
                    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    break;
                }
                if (mode_ == AfterData::CloseAtOnce) {
                    const linger reset{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    break;
                }
                // The mail up to its final dot, then silence: whatever comes
                // is read and never answered.
                while (pending.find("\r\n.\r\n") == std::string::npos) {
                    char buffer[65536];
                    if (!readable(fd)) break;
                    if (mode_ == AfterData::SlowReader) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    const ssize_t n = ::recv(fd, buffer, mode_ == AfterData::SlowReader ? 16384 : sizeof buffer, 0);
                    if (n <= 0) break;
                    pending.append(buffer, static_cast<std::size_t>(n));
                    if (pending.size() > 8) pending.erase(0, pending.size() - 8);
                }
                sawDot_ = pending.find("\r\n.\r\n") != std::string::npos;
                if (sawDot_ && mode_ == AfterData::SlowReader) {
                    say(fd, "250 stored\r\n");
                    if (command(fd, pending).rfind("QUIT", 0) == 0) say(fd, "221 bye\r\n");
                    break;
                }
                if (sawDot_ && mode_ == AfterData::SilentAfterAccept) say(fd, "250 stored\r\n");
                char buffer[4096];
                while (readable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            } else {
                say(fd, "250 ok\r\n");
            }
        }
        ::close(fd);
    }

    AfterData mode_;
    std::string silentTo_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sawDot_{false};
    std::atomic<bool> sawClose_{false};
    std::thread thread_;
};

// A mail of `size` bytes in an anonymous file, read from its start.
int mailOf(std::size_t size) {
    const int fd = ::memfd_create("mail", MFD_CLOEXEC);
    std::string head = "Subject: test\r\n\r\n";
    std::string text = head + std::string(size > head.size() ? size - head.size() : 0, 'x') + "\r\n";
    for (std::size_t i = 78; i < text.size(); i += 80) text.replace(i, 2, "\r\n");
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0)
        throw std::runtime_error("no mail");
    return fd;
}

bxsmtpgw::SmtpServer serverAt(int port, long stallSeconds) {
    bxsmtpgw::SmtpServer s;
    s.host = "127.0.0.1";
    s.port = port;
    s.connectTimeoutSeconds = 5;
    s.stallTimeoutSeconds = stallSeconds;
    return s;
}

// One send of a mail of `size` bytes to the scripted server, and how long
// it took.
struct TimedSend {
    bxsmtpgw::SubmitResult result;
    long long ms = 0;
};
TimedSend timedSend(const ScriptedSmtp& server, long stallSeconds, std::size_t size) {
    const int mail = mailOf(size);
    const auto start = Clock::now();
    TimedSend s{bxsmtpgw::submitMail(serverAt(server.port(), stallSeconds), "ann@office.example",
                                     {"fax@fax.example"}, mail)};
    s.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ::close(mail);
    return s;
}

}  // namespace

// A server that takes the mail and then says nothing more, not even to
// QUIT, holds the send no longer than about the stall time (it used to take
// the stall, libcurl's speed meter and two minutes in the handle's clean-up).
// A mail the server accepted before it went silent counts as sent.
TEST(SmtpSubmit, ServerSilentAfterTheMailEndsWithinTheStallTime) {
    ulvtest::Sandbox box;
    constexpr long kStall = 3;
    const struct {
        const char* name;
        AfterData mode;
        bool sent;
    } cases[] = {
        {"no reply to the final dot", AfterData::SilentAfterDot, false},
        {"no reply to QUIT", AfterData::SilentAfterAccept, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtp server(c.mode);
        const auto [r, took] = timedSend(server, kStall, 4096);
        EXPECT_EQ(r.ok, c.sent) << "curl code " << r.curlCode << ": " << r.error;
        EXPECT_TRUE(server.sawFinalDot());
        EXPECT_LT(took, 3 * kStall * 1000);
    }
}

// A server silent to a command before the mail fails the send once its
// reply is the stall time late; the gateway then closes the connection
// without waiting for the answer to QUIT (that used to add the stall time
// again).
TEST(SmtpSubmit, ServerSilentToACommandEndsTheSendAfterTheStallTime) {
    ulvtest::Sandbox box;
    constexpr long kStall = 4;
    for (const char* silentTo : {"MAIL", "RCPT", "DATA"}) {
        SCOPED_TRACE(silentTo);
        ScriptedSmtp server(AfterData::SilentAfterAccept, silentTo);
        const auto [r, took] = timedSend(server, kStall, 4096);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.curlCode, CURLE_OPERATION_TIMEDOUT) << r.error;
        EXPECT_FALSE(server.sawFinalDot());
        // The stall time plus up to a second (and slack for a loaded
        // machine); waiting for QUIT's answer takes the stall time again.
        EXPECT_LT(took, (kStall + 2) * 1000);
        // The connection is closed when the send returns.
        EXPECT_TRUE(ulvtest::waitUntil([&] { return server.sawClientClose(); }, std::chrono::seconds(2)));
    }
}

// A large mail over a link that is slow but never stalls is sent whole: the
// wait for the reply to its final dot begins when the server could have
// read that dot, not when the last of the mail was handed to the library
// (the buffers between hold many seconds of such a link).
TEST(SmtpSubmit, LargeMailOverASlowButSteadyLinkIsNotCut) {
    ulvtest::Sandbox box;
    constexpr long kStall = 2;
    {
        ScriptedSmtp server(AfterData::SlowReader);
        const int mail = mailOf(1536u << 10);
        const bxsmtpgw::SubmitResult r =
            bxsmtpgw::submitMail(serverAt(server.port(), kStall), "ann@office.example", {"fax@fax.example"}, mail);
        ::close(mail);
        EXPECT_TRUE(server.sawFinalDot());
        EXPECT_TRUE(r.ok) << "curl code " << r.curlCode << ": " << r.error;
    }
    // A link that stops taking the mail still ends the send about the stall
    // time after it stopped.
    ScriptedSmtp server(AfterData::StopsReading);
    const auto [r, took] = timedSend(server, kStall, 16u << 20);
    EXPECT_FALSE(r.ok);
    EXPECT_LT(took, 4 * kStall * 1000);
}

// A server that hangs up while a large mail goes out fails the send; the
// process, which leaves SIGPIPE at its default, goes on. Run in a child so
// that a signal ends only it.
TEST(SmtpSubmit, ServerThatHangsUpMidMailFailsTheSendWithoutEndingTheProcess) {
    ulvtest::Sandbox box;
    const ulvtest::PipeChildEnd end = ulvtest::runWithDefaultPipeSignal([] {
        ScriptedSmtp server(AfterData::CloseAtOnce);
        const int mail = mailOf(8u << 20);
        const bxsmtpgw::SubmitResult r =
            bxsmtpgw::submitMail(serverAt(server.port(), 10), "ann@office.example", {"fax@fax.example"}, mail);
        return r.ok ? 1 : 0;
    });
    ASSERT_TRUE(end.exited) << end.how;
    EXPECT_EQ(end.code, 0) << "the send counted as done";
}
