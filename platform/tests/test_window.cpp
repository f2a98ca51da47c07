// Window endpoints: registered messages, finding windows, posting, sending,
// WM_COPYDATA, and what a receiver refuses. Multi-process cases run the
// ulvtest_window_peer helper.
#include <gtest/gtest.h>
#include <grp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "../src/window_protocol.h"
#include "child_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/window.h"

using namespace w32;
using ulvtest::Child;
using ulvtest::eventually;

namespace {

// Drives window messaging over its Unix sockets in three ways: through the API calls, with frames
// written by hand, and between processes. The receiver is a ThreadWindow dispatching on a thread
// of its own, a bare WindowEndpoint that the test dispatches itself, or a PeerWindow process that
// reports what it got as lines of text. rawConnect and rawExchange go round the API, so a test
// decides exactly which bytes reach the receiver. Each test creates its Sandbox before its windows
// and children; locals are destroyed in reverse order, so the windows go first and the sandbox
// last.
const std::string kPeer = ulvtest::helperProgram("ulvtest_window_peer");

// A peer window process; its id comes from its "ready" line.
struct PeerWindow {
    Child child;
    HWND hwnd = nullptr;
    // Blocks until the child prints its first line, so a window that exists here can be addressed
    // at once. "ready 4711" gives substr(6) = "4711" and so the handle of id 4711. End of output
    // or another first line leaves hwnd null, which the tests assert against.
    PeerWindow(const std::string& cls, const std::string& title, std::map<std::string, std::string> env = {})
        : child({kPeer, "receive", cls, title}, std::move(env)) {
        auto line = child.readLine();
        if (line && line->rfind("ready ", 0) == 0) hwnd = hwndFromId(std::stoi(line->substr(6)));
    }
};

// A window handled on a thread of its own, as a GUI thread would: every
// message is recorded; the handler's result is wParam + 1.
class ThreadWindow {
public:
    struct Seen {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        std::string data;
        ULONG_PTR dwData;
    };
    // Returns once the window exists, or failed to be created and hwnd is null. The thread borrows
    // the local promise by reference, which holds because got.get() keeps this constructor from
    // returning before set_value. With dispatching false the window exists but its messages stay
    // unserved.
    explicit ThreadWindow(bool dispatching = true) {
        std::promise<HWND> ready;
        auto got = ready.get_future();
        thread_ = std::thread([this, dispatching, &ready] {
            // Created on the thread that later dispatches it, so a send from the test thread has
            // to cross threads instead of being a direct call.
            hwndValue_ = endpoint_.create(u"Test_Window", u"Test", [this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                Seen s{msg, w, l, {}, 0};
                if (msg == WM_COPYDATA) {
                    // The bytes are copied into the record, so it stays valid after the sender's
                    // buffer and the handler call are gone.
                    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
                    s.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                    s.dwData = cds->dwData;
                }
                std::lock_guard g(lock_);
                seen_.push_back(s);
                // Adding 1 keeps a handled message with wParam 0 apart from a failed send, which
                // returns 0.
                return static_cast<LRESULT>(w) + 1;
            });
            ready.set_value(hwndValue_);
            while (!stop_) {
                // The 20 ms limit bounds how long a destructor waits for the loop to look at stop_
                // again.
                if (dispatching) endpoint_.waitAndDispatch(20);
                else std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            endpoint_.destroy();
        });
        hwnd = got.get();
    }
    // The join must finish before the members are destroyed: the thread uses endpoint_, lock_ and
    // seen_, and destroying a std::thread that is still joinable ends the program.
    ~ThreadWindow() {
        stop_ = true;
        thread_.join();
    }
    // Hands out a copy taken under the lock, since the handler may be appending on the other
    // thread meanwhile.
    std::vector<Seen> seen() {
        std::lock_guard g(lock_);
        return seen_;
    }
    WindowEndpoint::Stats stats() { return endpoint_.stats(); }
    std::string socketPath() { return endpoint_.socketPath(); }

    HWND hwnd = nullptr;

private:
    WindowEndpoint endpoint_;
    HWND hwndValue_ = nullptr;
    // Started in the constructor's body and not in an initializer, so the members declared below
    // it are already constructed when the thread first uses them.
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<Seen> seen_;
};

// A raw connection to an endpoint, for frames the API never writes.
int rawConnect(const std::string& path) {
    // SOCK_SEQPACKET keeps record boundaries: one send is one frame for the receiver, however
    // short or malformed.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one frame on a fresh connection and returns the status of the answer. A failed connection,
// a timeout, a hang-up and an undecodable reply all give nullopt, which compares unequal to every
// status and so fails the caller's expectation.
std::optional<windowproto::Status> rawExchange(const std::string& path, const std::string& frame) {
    int fd = rawConnect(path);
    if (fd < 0) return std::nullopt;
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char buf[64];
    timeval tv{10, 0};
    // Without this limit a receiver that stays silent would hang the test; after 10 s recv returns
    // -1 and the result is nullopt.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    close(fd);
    auto reply = n > 0 ? windowproto::decodeReply(std::string_view(buf, static_cast<std::size_t>(n))) : std::nullopt;
    if (!reply) return std::nullopt;
    return reply->status;
}

// Builds a 1092-byte pattern that differs by seed: byte 0 is 31, 62 and 93 for seeds 1 to 3. Zero
// bytes occur inside it, for seed 1 first at index 215 (215 * 7 + 31 = 1536, a multiple of 256),
// so a transfer that stopped at a NUL would show.
std::string record(int seed) {
    std::string r(1092, '\0');
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xFF);
    return r;
}

// 64-bit FNV-1a: xor first, then multiply, wrapping on overflow. The peer prints the same hash, so
// both sides must keep the same constants and order. Reading bytes as unsigned char keeps values
// above 0x7F from being sign-extended. An empty string returns the start value unchanged.
unsigned long long fnv(const std::string& s) {
    unsigned long long h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

TEST(RegisteredMessages, StableForEqualNamesInEveryProcess) {
    ulvtest::Sandbox box;
    UINT fax = RegisterWindowMessageA("Send_Fax_2002_MutexExists");
    EXPECT_GE(fax, 0xC000u);
    EXPECT_LE(fax, 0xFFFFu);
    // The wide and narrow calls share one table, and letter case does not matter.
    EXPECT_EQ(RegisterWindowMessageW(u"send_fax_2002_MUTEXEXISTS"), fax);
    EXPECT_NE(RegisterWindowMessageA("Send_SMS_2002_MutexExists"), fax);

    Child other({kPeer, "regmsg", "SEND_FAX_2002_MUTEXEXISTS"});
    EXPECT_EQ(other.readLine(), std::to_string(fax));
    // A name first registered by another process.
    Child first({kPeer, "regmsg", "bxfaxapi_waitforprintattach"});
    // Waiting for the child's line before registering here makes sure that the child was the one
    // that put the name in the table.
    auto number = first.readLine();
    ASSERT_TRUE(number);
    EXPECT_EQ(std::to_string(RegisterWindowMessageA("bxfaxapi_waitforprintattach")), *number);

    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(RegisteredMessages, CollidingNameMovesToTheNextFreeNumber) {
    UINT natural;
    {
        ulvtest::Sandbox box;
        // Learns which number the name gets in an empty table. The inner scope then ends this
        // sandbox, so the second one starts with a table that does not hold the name.
        natural = RegisterWindowMessageA("ship32_brevonix_viewer_commandline");
        ASSERT_NE(natural, 0u);
    }
    ulvtest::Sandbox box;
    char line[64];
    // Another name holds the number already; a cut-off line is ignored.
    std::snprintf(line, sizeof line, "%04X OTHER_NAME\nC00", natural);
    // Has to be written before the first registration in this sandbox, so that the lookup meets
    // the number as already taken.
    ASSERT_TRUE(ulvtest::writeFile(folders::userRuntime() + "/window-messages", line));
    UINT moved = RegisterWindowMessageA("ship32_brevonix_viewer_commandline");
    EXPECT_NE(moved, natural);
    EXPECT_GE(moved, 0xC000u);
    // Finding the planted entry under its own number shows that the whole line before the cut-off
    // one was read.
    EXPECT_EQ(RegisterWindowMessageA("other_name"), natural);
    // The child has to arrive at the moved number too, although the name alone would lead it to
    // the taken one.
    Child other({kPeer, "regmsg", "SHIP32_BREVONIX_VIEWER_COMMANDLINE"});
    EXPECT_EQ(other.readLine(), std::to_string(moved));
}

// A holder of the table's lock that never lets go (a stuck process) makes
// registering fail after a bound instead of hanging the caller.
TEST(RegisteredMessages, AStuckTableLockIsWaitedForWithABound) {
    ulvtest::Sandbox box;
    const std::string table = folders::userRuntime() + "/window-messages";
    int held = open(table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // An flock belongs to the open file description, so this lock also stops another open of the
    // same table within this process; no second process is needed to play the stuck holder.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Runs on another thread so that the test can put a limit on the wait. The error is read there
    // as well, because the last error belongs to the thread that made the call.
    auto blocked = std::async(std::launch::async, [] {
        UINT n = RegisterWindowMessageA("registered_while_stuck");
        return std::make_pair(n, GetLastError());
    });
    bool returned = blocked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    close(held);  // lets a caller that waits without a bound go on, so the test ends
    EXPECT_TRUE(returned);
    EXPECT_EQ(blocked.get(), std::make_pair(0u, ERROR_TIMEOUT));
    // The close above released the lock, so the same name can be registered now: the timeout left
    // nothing behind that blocks it.
    EXPECT_GE(RegisterWindowMessageA("registered_while_stuck"), 0xC000u);
}

// Connections of a peer that never writes do not hold back the frames of
// others: a frame that came is handled while the idle ones still wait for
// theirs, and they are closed together after one short wait.
TEST(WindowMessages, IdleConnectionsDoNotHoldBackAFrameThatCame) {
    ulvtest::Sandbox box;
    WindowEndpoint window;
    std::vector<int> idle;
    int stillOpenAtHandler = -1;
    // Counts the idle connections that the window has closed. The zero timeout makes it a
    // snapshot, and as nothing is read it can be called repeatedly, from the handler and again
    // after the dispatch.
    auto hungUp = [&idle] {
        int n = 0;
        for (int fd : idle) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN))) ++n;
        }
        return n;
    };
    ASSERT_TRUE(window.create(u"ULV_IDLE_TEST", u"", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        // Measured inside the handler, the one moment that shows the order: 40 connections minus 0
        // hung up means that the frame was served before the idle ones were closed.
        if (msg == WM_USER + 7) stillOpenAtHandler = static_cast<int>(idle.size()) - hungUp();
        return 0;
    }));
    for (int i = 0; i < 40; ++i) {
        // The idle peers connect before the sender, so they stand ahead of it in the accept queue
        // and the dispatch has to get past them.
        int fd = rawConnect(window.socketPath());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    int sender = rawConnect(window.socketPath());
    ASSERT_GE(sender, 0);
    std::string frame = windowproto::encodeRequest({windowproto::Kind::Post, WM_USER + 7, 1, 2, 0, {}});
    ASSERT_EQ(send(sender, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));

    // Idle connections do not count as handled; the result is the one post.
    EXPECT_EQ(window.dispatch(), 1u);
    EXPECT_EQ(stillOpenAtHandler, 40);
    EXPECT_EQ(hungUp(), 40);  // given up on by the end of the dispatch
    for (int fd : idle) close(fd);
    close(sender);
}

// More posts than one dispatch serves: the dispatch leaves the rest waiting
// to be accepted, so the listening socket stays readable and an event loop
// that waits for it serves them, in order, without a further sender.
TEST(WindowMessages, PostsBeyondOneDispatchStayReadableForTheNext) {
    ulvtest::Sandbox box;
    WindowEndpoint window;
    std::vector<WPARAM> seen;
    ASSERT_TRUE(window.create(u"ULV_MANY_TEST", u"", [&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        seen.push_back(w);
        return 0;
    }));
    constexpr int kPosts = 300;
    for (int i = 0; i < kPosts; ++i) {
        int fd = rawConnect(window.socketPath());
        // Nothing accepts during this loop, so the listening backlog has to hold all the
        // connections. A blocking connect to a full backlog would wait for a dispatch that this
        // same thread has yet to make.
        ASSERT_GE(fd, 0) << i;
        std::string frame = windowproto::encodeRequest({windowproto::Kind::Post, WM_USER + 9, WPARAM(i), 0, 0, {}});
        ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
        // The frame stays queued after the sender closes, so a post does not depend on its sender
        // still being there.
        close(fd);
    }
    std::size_t handled = window.dispatch();
    EXPECT_LT(handled, std::size_t(kPosts));
    while (seen.size() < std::size_t(kPosts)) {
        pollfd p{window.fd(), POLLIN, 0};
        // The zero timeout demands that the socket is readable right now, with no new sender to
        // wake it.
        ASSERT_EQ(poll(&p, 1, 0), 1) << seen.size() << " of " << kPosts << " served, the rest stranded";
        // Each round must serve something, or this loop would not end.
        ASSERT_GT(window.dispatch(), 0u);
    }
    for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[std::size_t(i)], WPARAM(i));
}

TEST(WindowMessages, PostsArriveInOrder) {
    ulvtest::Sandbox box;
    ThreadWindow window;
    ASSERT_TRUE(window.hwnd);
    EXPECT_GT(idFromHwnd(window.hwnd), 0);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(PostMessageW(window.hwnd, WM_USER + 5, i, -i)) << i;
    // PostMessageW returns without waiting for the handler, so the count has to be polled for.
    ASSERT_TRUE(eventually([&] { return window.seen().size() == 300; }));
    auto seen = window.seen();
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(seen[i].msg, WM_USER + 5);
        EXPECT_EQ(seen[i].wParam, static_cast<WPARAM>(i));
        // Negative values down to -299 check that lParam keeps its sign on the way.
        EXPECT_EQ(seen[i].lParam, -i);
    }
}

TEST(WindowMessages, SendWaitsForTheResult) {
    ulvtest::Sandbox box;
    ThreadWindow window;
    EXPECT_EQ(SendMessageW(window.hwnd, WM_USER, 41, 0), 42);
    std::string data = record(1);
    COPYDATASTRUCT cds{0x10246901, static_cast<DWORD>(data.size()), data.data()};
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window.hwnd, WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(result, 8u);
    // No polling is needed here: both sends returned after the handler had recorded its message.
    // Index 0 is the plain WM_USER, index 1 the copied data.
    auto seen = window.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].dwData, 0x10246901u);
    EXPECT_EQ(seen[1].data, data);
    // An empty WM_COPYDATA carries no data pointer.
    COPYDATASTRUCT empty{0x10246902, 0, nullptr};
    // The handler's 0 + 1, which tells an accepted empty record from a refused one.
    EXPECT_EQ(SendMessageW(window.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1);
}

TEST(WindowMessages, SendToAWindowOfTheCallingThreadIsDirect) {
    ulvtest::Sandbox box;
    WindowEndpoint endpoint;
    int calls = 0;
    HWND hwnd = endpoint.create(u"Own", u"", [&](HWND h, UINT, WPARAM w, LPARAM) -> LRESULT {
        ++calls;
        EXPECT_EQ(h, endpoint.hwnd());
        return static_cast<LRESULT>(w) * 2;
    });
    ASSERT_TRUE(hwnd);
    // The handler runs inside this call, on this thread, so calls can be a plain int; 21 comes
    // back doubled as 42.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 21, 0), 42);  // no dispatch needed
    EXPECT_EQ(calls, 1);
}

TEST(WindowMessages, SendTimesOutOnAReceiverThatDoesNotDispatch) {
    ulvtest::Sandbox box;
    ThreadWindow window(false);
    // Starts at a value other than 0, so the check below proves that a timed-out send clears the
    // result.
    DWORD_PTR result = 5;
    EXPECT_FALSE(SendMessageTimeoutW(window.hwnd, WM_USER, 1, 0, SMTO_ABORTIFHUNG, 200, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
}

// A handler that runs long (a dialog) learns when its sender stops waiting:
// the send timed out, so the request can be dropped. Posts, and the time
// outside a handler, have no sender.
TEST(WindowMessages, AHandlerSeesItsSenderGiveUp) {
    ulvtest::Sandbox box;
    std::promise<HWND> ready;
    auto got = ready.get_future();
    std::atomic<bool> stop{false};
    // -1 means not observed yet; the receiver stores 0 or 1, and the test thread waits for a value
    // that is no longer negative.
    std::atomic<int> waitingAtStart{-1}, goneSeen{-1}, postSender{-1}, outside{-1};
    std::thread receiver([&] {
        WindowEndpoint endpoint;
        ready.set_value(endpoint.create(u"Test_Giveup", u"", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_USER + 1) {
                postSender = endpoint.senderGone() ? 1 : 0;
                return 0;
            }
            waitingAtStart = endpoint.senderGone() ? 0 : 1;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Outlasts the sender's 300 ms on purpose. The 60 s limit lets the test fail and end
            // if the sender's leaving is not noticed.
            while (!endpoint.senderGone() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            goneSeen = endpoint.senderGone() ? 1 : 0;
            return 1;
        }));
        while (!stop) {
            endpoint.waitAndDispatch(20);
            // Asked between dispatches, after the first handler has returned; the check for
            // outside < 0 keeps this first observation.
            if (goneSeen >= 0 && outside < 0) outside = endpoint.senderGone() ? 1 : 0;
        }
    });
    HWND hwnd = got.get();
    ASSERT_TRUE(hwnd);
    DWORD_PTR result = 0;
    EXPECT_FALSE(SendMessageTimeoutW(hwnd, WM_USER, 0, 0, SMTO_NORMAL, 300, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_TRUE(eventually([&] { return goneSeen >= 0 && outside >= 0; }));
    // Posted once the timed-out send is dealt with, so the receiver is back in its loop and the
    // post's handler is asked about a sender of its own.
    EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 1, 0, 0));
    EXPECT_TRUE(eventually([&] { return postSender >= 0; }));
    stop = true;
    receiver.join();
    EXPECT_EQ(waitingAtStart, 1);  // the sender still waited when the handler began
    EXPECT_EQ(goneSeen, 1);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(postSender, 0);
}

TEST(WindowMessages, WrongUseIsRefusedBySender) {
    ulvtest::Sandbox box;
    ThreadWindow window;
    // One byte over the limit, the smallest size that has to be refused.
    std::string big(kMaxCopyDataBytes + 1, 'x');
    COPYDATASTRUCT cds{1, static_cast<DWORD>(big.size()), big.data()};
    EXPECT_EQ(SendMessageW(window.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SendMessageW(window.hwnd, WM_COPYDATA, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The same oversized record gets a different error here: posting WM_COPYDATA is refused as
    // such, before its size matters.
    EXPECT_FALSE(PostMessageW(window.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_FALSE(PostMessageW(hwndFromId(0x7FFFFFF0), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessageW(HWND_BROADCAST, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(window.seen().empty());
}

TEST(WindowMessages, MalformedFramesAreAnsweredAndTheReceiverGoesOn) {
    ulvtest::Sandbox box;
    ThreadWindow window;
    namespace wp = windowproto;
    std::string good = wp::encodeRequest({wp::Kind::Send, WM_COPYDATA, 0, 0, 0x10246901, "abcd"});
    std::string wrongSize = good;
    wrongSize[12] = 5;  // cbData says 5, 4 bytes follow
    std::string shortFrame = good.substr(0, 20);
    // The data alone fills kMaxFrame, so the header pushes the frame over the limit.
    std::string oversized = wp::encodeRequest({wp::Kind::Send, WM_USER, 0, 0, 0, std::string(wp::kMaxFrame, 'z')});
    std::string badMagic = good;
    badMagic[0] ^= 1;
    // Well formed as a frame, but a combination that PostMessageW refuses to send. The receiver
    // has to reject it by its own check, because a raw peer does not pass through the API.
    std::string postedCopy = wp::encodeRequest({wp::Kind::Post, WM_COPYDATA, 0, 0, 1, "abcd"});
    for (const std::string* frame : {&wrongSize, &shortFrame, &oversized, &badMagic, &postedCopy})
        EXPECT_EQ(rawExchange(window.socketPath(), *frame), wp::Status::Malformed) << frame->size();
    // A peer that connects and leaves without a frame is not an error.
    close(rawConnect(window.socketPath()));
    // The unchanged frame is accepted after all the bad ones, which shows that each refusal came
    // from the one altered property and that the receiver still serves.
    EXPECT_EQ(rawExchange(window.socketPath(), good), wp::Status::Handled);
    auto seen = window.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "abcd");
    // One for each frame in the loop; the peer that left without sending is not counted.
    EXPECT_EQ(window.stats().malformedFrames, 5u);
}

namespace {
struct Intruder {
    std::string path;
    std::string frame;
};
// Runs in a forked child: become "nobody", connect, send, report the answer
// as the exit code (0 refused, 1 handled, 2 no answer).
int intrude(const Intruder& in) {
    // The order matters: groups and group id go first, because giving up the user id also gives up
    // the right to change them. Exit code 3 means that the change of identity failed, and 4 below
    // that the socket could not be reached, so neither passes for a refusal.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 3;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed address supplies the
    // terminator.
    std::memcpy(addr.sun_path, in.path.data(), std::min(in.path.size(), sizeof addr.sun_path - 1));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 4;
    // Two frames: a receiver that closes with one of them unread resets
    // the connection, and its answer is lost.
    send(fd, in.frame.data(), in.frame.size(), MSG_NOSIGNAL);
    send(fd, in.frame.data(), in.frame.size(), MSG_NOSIGNAL);
    char buf[64];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 16) return 2;
    return buf[4] == 2 ? 0 : 1;
}
}  // namespace

TEST(WindowMessages, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    ulvtest::Sandbox box;
    ThreadWindow window;
    // Path and frame are built before the fork, which leaves the child little more than system
    // calls to make.
    Intruder in{window.socketPath(), windowproto::encodeRequest({windowproto::Kind::Send, WM_USER, 0, 0, 0, {}})};
    // Let the other user reach the socket file at all: the folders are
    // private, so only the credential check stands in its way then.
    std::string dir = in.path.substr(0, in.path.rfind('/'));
    // Opens each folder from the socket's up to the sandbox's own, and stops once the path is
    // shorter than that. For a sandbox /s and a socket in /s/run/windows it changes
    // /s/run/windows, /s/run and /s. Mode 0711 lets others pass through without listing. The
    // socket has to lie below box.dir().
    for (std::string d = dir; d.size() >= box.dir().size(); d = d.substr(0, d.rfind('/'))) chmod(d.c_str(), 0711);
    chmod(in.path.c_str(), 0666);
    pid_t pid = fork();
    // _exit skips destructors and exit handlers. The child has no copy of the window's thread, so
    // running ThreadWindow's clean-up there would try to join a thread that does not exist in it.
    if (pid == 0) _exit(intrude(in));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(window.seen().empty());
    EXPECT_EQ(window.stats().refusedPeers, 1u);
    EXPECT_EQ(SendMessageW(window.hwnd, WM_USER, 1, 0), 2);  // the own user still gets through
}

TEST(WindowProcesses, BroadcastReachesEveryWindowOfTheUserAndNoOther) {
    ulvtest::Sandbox box;
    PeerWindow fax("Brevonix_Fax_Msg_Form", "Fax");
    PeerWindow viewer("BrevonixViewer", "Brevonix Viewer");
    PeerWindow sms("Brevonix_SMS_Msg_Form", "SMS");
    // Another user's session: a runtime folder of its own.
    ASSERT_EQ(mkdir(box.path("other-run").c_str(), 0700), 0);
    PeerWindow stranger("Brevonix_Fax_Msg_Form", "Fax", {{"XDG_RUNTIME_DIR", box.path("other-run")}});
    // A window whose process died leaves its socket file behind.
    PeerWindow dead("Brevonix_Fax_Msg_Form", "Dead");
    for (auto* p : {&fax, &viewer, &sms, &stranger, &dead}) ASSERT_TRUE(p->hwnd);
    // Killed without a chance to clean up, so the broadcast meets a socket file with nobody behind
    // it and must still succeed for the others.
    dead.child.killHard();

    UINT msg = RegisterWindowMessageA("bxfaxapi_waitforprintattach");
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, msg, 0, 3));
    std::string expected = "msg " + std::to_string(msg) + " 0 3";
    for (auto* p : {&fax, &viewer, &sms}) {
        EXPECT_EQ(p->child.readLine(), expected);
        EXPECT_TRUE(PostMessageW(p->hwnd, WM_CLOSE, 0, 0));
        EXPECT_EQ(p->child.readLine(), "close");
        EXPECT_EQ(p->child.wait(), 0);
    }
    EXPECT_FALSE(IsWindow(dead.hwnd));
    std::string folder = folders::userRuntime() + "/windows";
    // The folder must be empty by now: the closed windows took their entries with them, and the
    // dead one's entry has to be gone as well.
    for (const auto& e : std::filesystem::directory_iterator(folder)) ADD_FAILURE() << "left behind: " << e.path();

    // Moves this process into the other session, since the stranger's handle can be resolved only
    // through that runtime folder.
    box.setEnv("XDG_RUNTIME_DIR", box.path("other-run"));
    EXPECT_TRUE(PostMessageW(stranger.hwnd, WM_CLOSE, 0, 0));
    // Lines arrive in order, so a broadcast that had got through would show here as a "msg" line
    // before "close".
    EXPECT_EQ(stranger.child.readLine(), "close");  // the broadcast never came
}

TEST(WindowProcesses, FindWindowFindsTheRunningInstanceByClass) {
    ulvtest::Sandbox box;
    EXPECT_EQ(FindWindowA("BrevonixViewer", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    PeerWindow viewer("BrevonixViewer", "Brevonix Viewer");
    // Shares its title with the viewer, so the lookups below can tell the two apart by class
    // alone.
    PeerWindow form("Brevonix_Fax_Msg_Form", "Brevonix Viewer");
    ASSERT_TRUE(viewer.hwnd && form.hwnd);
    EXPECT_EQ(FindWindowA("BrevonixViewer", nullptr), viewer.hwnd);
    EXPECT_EQ(FindWindowW(u"brevonixVIEWER", nullptr), viewer.hwnd);
    EXPECT_EQ(FindWindowW(u"BrevonixViewer", u"Brevonix Viewer"), viewer.hwnd);
    EXPECT_EQ(FindWindowA("BrevonixViewer", "Another title"), nullptr);
    EXPECT_EQ(FindWindowA("Brevonix_Fax_Msg_Form", nullptr), form.hwnd);
    // A pointer value this small is an atom in Win32 and not the address of a string; it has to be
    // refused without being read.
    EXPECT_EQ(FindWindowA(reinterpret_cast<LPCSTR>(0xC001), nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(IsWindow(viewer.hwnd));

    // The form's way to close another instance: WM_CLOSE, then IsWindow.
    EXPECT_TRUE(PostMessageW(viewer.hwnd, WM_CLOSE, 0, 0));
    // Waiting for the process to end first makes the checks below independent of how fast it
    // closes.
    EXPECT_EQ(viewer.child.wait(), 0);
    EXPECT_FALSE(IsWindow(viewer.hwnd));
    EXPECT_EQ(FindWindowA("BrevonixViewer", nullptr), nullptr);

    form.child.killHard();
    EXPECT_EQ(FindWindowA("Brevonix_Fax_Msg_Form", nullptr), nullptr);
    EXPECT_FALSE(PostMessageW(form.hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowProcesses, ContactRecordsArriveWholeAndInOrder) {
    ulvtest::Sandbox box;
    PeerWindow form("Brevonix_Fax_Msg_Form", "Fax");
    ASSERT_TRUE(form.hwnd);
    // As the address book program: three records, each answered before the next.
    for (int i = 1; i <= 3; ++i) {
        std::string r = record(i);
        COPYDATASTRUCT cds{0x10246901, 1092, r.data()};
        // The expected result joins size and running count: 1092001, 1092002, 1092003. A cut, lost
        // or repeated record would change it.
        EXPECT_EQ(SendMessageW(form.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1092 * 1000 + i);
    }
    for (int i = 1; i <= 3; ++i) {
        char expected[64];
        // %016llx pads with zeros, so a hash with a small leading digit still matches the peer's
        // text.
        std::snprintf(expected, sizeof expected, "copydata 10246901 1092 %016llx", fnv(record(i)));
        EXPECT_EQ(form.child.readLine(), expected);
    }
    COPYDATASTRUCT close{0x10246902, 0, nullptr};
    // Size 0 and the fourth record: 0 * 1000 + 4.
    EXPECT_EQ(SendMessageW(form.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&close)), 4);
    // The hash of no bytes is fnv's start value.
    EXPECT_EQ(form.child.readLine(), "copydata 10246902 0 cbf29ce484222325");
}
