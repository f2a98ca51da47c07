// The receiving side of a window: a listening seqpacket socket whose
// connections are handled one after another, each carrying one frame.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/text.h"
#include "w32/window.h"
#include "window_folder.h"
#include "window_protocol.h"

namespace w32 {

namespace {

namespace wp = windowproto;

// How long a connection may take between connect and its frame: a sender
// writes the frame right after connecting, so this bounds only a peer that
// never writes. The waiting connections are watched together, so idle ones
// cost the receiver this once, not once each.
constexpr auto kFrameWait = std::chrono::milliseconds(250);
// Connections handled per dispatch() call; the notifier calls again.
constexpr int kMaxPerDispatch = 256;

std::atomic<unsigned> g_counter{0};

// pid in the low 22 bits (Linux pids are below 2^22), a counter of 1..511
// above: positive, 31 bits, never HWND_BROADCAST.
LONG nextId() {
    unsigned c = g_counter.fetch_add(1) % 511 + 1;
    return static_cast<LONG>((c << 22) | (static_cast<unsigned>(getpid()) & 0x3FFFFF));
}

void reply(int fd, wp::Status status, LRESULT result, std::string_view extra = {}) {
    std::string frame = wp::encodeReply({status, result, extra});
    // The sender may have given up already; that is not our failure.
    (void)send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

struct WindowEndpoint::Impl {
    int listenFd = -1;
    LONG id = 0;
    std::string path;
    std::u16string title;
    Handler handler;
    bool acceptRoot = false;
    Stats stats;
    // The connections of the sends whose handlers run, innermost last (a
    // handler's nested event loop may dispatch another send).
    std::vector<int> senders;

    LRESULT call(UINT msg, WPARAM wParam, LPARAM lParam) {
        return handler ? handler(hwndFromId(id), msg, wParam, lParam) : 0;
    }

    struct Pending {
        int fd;
        std::chrono::steady_clock::time_point deadline;
    };
    // Accepted connections whose frame is still to be read, oldest first.
    std::deque<Pending> pending;

    // A peer of the own user (or root when accepted); others are answered
    // and closed.
    bool admit(int fd) {
        uid_t uid;
        if (ipc::peerUid(fd, uid) && (uid == geteuid() || (acceptRoot && uid == 0))) return true;
        ++stats.refusedPeers;
        reply(fd, wp::Status::Refused, 0);
        // Closing on unread data resets the connection and loses the
        // answer. Shut the peer out first, so that nothing more can come,
        // then discard every frame that came already, unread.
        shutdown(fd, SHUT_RD);
        while (recv(fd, nullptr, 0, MSG_DONTWAIT | MSG_TRUNC) > 0) {
        }
        return false;
    }

    // Takes the connections that wait to be accepted while fewer than
    // `limit` are pending. A dispatch passes the rounds it has left, so it
    // never ends with accepted connections that only a later call would
    // serve: a caller that waits for the listening socket would not make
    // that call, and their messages would wait for the next sender.
    void acceptWaiting(std::size_t limit) {
        while (listenFd >= 0 && pending.size() < limit) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            if (!admit(fd)) {
                close(fd);
                continue;
            }
            pending.push_back({fd, std::chrono::steady_clock::now() + kFrameWait});
        }
    }

    // The oldest pending connection whose frame (or hang-up) came, waiting
    // for all of them at once; those that send nothing in time are closed.
    // -1 when none is left.
    int nextReady() {
        using clock = std::chrono::steady_clock;
        std::vector<pollfd> fds;
        while (!pending.empty()) {
            fds.clear();
            auto earliest = pending.front().deadline;
            for (const Pending& p : pending) {
                fds.push_back({p.fd, POLLIN, 0});
                earliest = std::min(earliest, p.deadline);
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - clock::now()).count();
            int r = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left, 0)));
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                for (std::size_t i = 0; i < fds.size(); ++i)
                    if (fds[i].revents) {
                        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                        return fds[i].fd;
                    }
            }
            auto now = clock::now();
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->deadline <= now || r < 0) {
                    // Shut the sender out first, then look once more: a frame
                    // that came at the last moment is served, never dropped
                    // after its sender was told it went; a later one fails
                    // at the sender.
                    const int fd = it->fd;
                    shutdown(fd, SHUT_RD);
                    char probe;
                    if (r >= 0 && recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
                        pending.erase(it);
                        return fd;
                    }
                    close(fd);
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return -1;
    }

    void dropPending() {
        for (const Pending& p : pending) close(p.fd);
        pending.clear();
    }

    // One admitted connection whose frame came; true when the handler ran.
    bool handle(int fd) {
        std::string buffer(wp::kMaxFrame + 1, '\0');
        ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n <= 0) return false;  // a probe (FindWindow, IsWindow) or a peer that left
        if (static_cast<std::size_t>(n) > wp::kMaxFrame) {
            ++stats.malformedFrames;
            reply(fd, wp::Status::Malformed, 0);
            return false;
        }
        auto request = wp::decodeRequest(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        if (!request) {
            ++stats.malformedFrames;
            reply(fd, wp::Status::Malformed, 0);
            return false;
        }
        switch (request->kind) {
        case wp::Kind::QueryTitle: {
            std::string bytes;
            for (char16_t c : title.substr(0, wp::kMaxTitleBytes / 2)) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
            reply(fd, wp::Status::Handled, 0, bytes);
            return false;
        }
        case wp::Kind::Post:
            call(request->msg, request->wParam, request->lParam);
            return true;
        case wp::Kind::Send: {
            LRESULT result;
            senders.push_back(fd);
            struct Pop {
                std::vector<int>& s;
                ~Pop() { s.pop_back(); }
            } pop{senders};
            if (request->msg == WM_COPYDATA) {
                COPYDATASTRUCT cds{request->dwData, static_cast<DWORD>(request->data.size()),
                                   request->data.empty() ? nullptr : const_cast<char*>(request->data.data())};
                result = call(WM_COPYDATA, request->wParam, reinterpret_cast<LPARAM>(&cds));
            } else {
                result = call(request->msg, request->wParam, request->lParam);
            }
            reply(fd, wp::Status::Handled, result);
            return true;
        }
        }
        return false;
    }
};

namespace windowfolder {
LRESULT callLocal(WindowEndpoint::Impl* impl, UINT msg, WPARAM wParam, LPARAM lParam) {
    return impl->call(msg, wParam, lParam);
}

std::u16string localTitle(WindowEndpoint::Impl* impl) { return impl->title; }

bool dispatchOne(WindowEndpoint::Impl* impl) {
    for (int i = 0; i < kMaxPerDispatch && impl->listenFd >= 0; ++i) {
        impl->acceptWaiting(static_cast<std::size_t>(kMaxPerDispatch - i));
        int fd = impl->nextReady();
        if (fd < 0) return false;
        bool handled = impl->handle(fd);
        close(fd);
        if (handled) return true;
    }
    return false;
}
}  // namespace windowfolder

WindowEndpoint::WindowEndpoint() : impl_(std::make_unique<Impl>()) {}
WindowEndpoint::~WindowEndpoint() { destroy(); }

HWND WindowEndpoint::create(std::u16string_view className, std::u16string_view title, Handler handler) {
    if (impl_->listenFd >= 0 || className.empty()) {
        SetLastError(impl_->listenFd >= 0 ? ERROR_CLASS_ALREADY_EXISTS : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string dir = windowfolder::folder();
    if (dir.empty()) return nullptr;
    std::string key = windowfolder::classKey(dir, text::utf16ToUtf8(className));
    if (key.empty()) return nullptr;

    LONG id = 0;
    for (int tries = 0; tries < 511 && !id; ++tries) {
        LONG candidate = nextId();
        if (windowfolder::addLocal(candidate, impl_.get())) id = candidate;
    }
    if (!id) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Bound and listening under a temporary name first, then renamed into
    // place: nobody ever sees the final name without a listener (which
    // would make it look like a dead window's file). An older file of the
    // same name is a dead window's, since ids of live windows differ.
    std::string finalPath = dir + "/" + key + "." + std::to_string(id);
    std::string tempPath = dir + "/.new." + std::to_string(id);
    sockaddr_un addr;
    socklen_t len;
    int fd = -1;
    auto fail = [&](bool fromErrno) {
        if (fromErrno) SetLastErrorFromErrno();
        if (fd >= 0) close(fd);
        unlink(tempPath.c_str());
        windowfolder::removeLocal(id);
        return nullptr;
    };
    if (!ipc::makeAddress(tempPath, addr, len)) return fail(false);
    fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(true);
    unlink(tempPath.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return fail(true);
    chmod(tempPath.c_str(), 0600);
    if (listen(fd, SOMAXCONN) != 0) return fail(true);
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0) return fail(true);

    impl_->listenFd = fd;
    impl_->id = id;
    impl_->path = finalPath;
    impl_->title = std::u16string(title);
    impl_->handler = std::move(handler);
    impl_->stats = {};
    return hwndFromId(id);
}

void WindowEndpoint::destroy() {
    if (impl_->listenFd < 0) return;
    unlink(impl_->path.c_str());
    close(impl_->listenFd);
    impl_->dropPending();
    windowfolder::removeLocal(impl_->id);
    impl_->listenFd = -1;
    impl_->id = 0;
    impl_->path.clear();
}

HWND WindowEndpoint::hwnd() const { return impl_->id ? hwndFromId(impl_->id) : nullptr; }
int WindowEndpoint::fd() const { return impl_->listenFd; }
void WindowEndpoint::setAcceptRoot(bool accept) { impl_->acceptRoot = accept; }
WindowEndpoint::Stats WindowEndpoint::stats() const { return impl_->stats; }
std::string WindowEndpoint::socketPath() const { return impl_->path; }

bool WindowEndpoint::senderGone() const {
    if (impl_->senders.empty()) return false;
    // The sender writes one frame and then only waits for the answer: a
    // hang-up is its connection closed (POLLHUP needs both directions shut,
    // which a shutdown of reading here never makes).
    pollfd p{impl_->senders.back(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

std::size_t WindowEndpoint::dispatch() {
    std::size_t handled = 0;
    for (int i = 0; i < kMaxPerDispatch; ++i) {
        // Read the descriptor each round: a handler may destroy the window.
        if (impl_->listenFd < 0) break;
        impl_->acceptWaiting(static_cast<std::size_t>(kMaxPerDispatch - i));
        int fd = impl_->nextReady();
        if (fd < 0) break;
        if (impl_->handle(fd)) ++handled;
        close(fd);
    }
    return handled;
}

std::size_t WindowEndpoint::waitAndDispatch(DWORD ms) {
    if (impl_->listenFd < 0) return 0;
    int wait = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
    if (impl_->pending.empty() && ipc::waitReadable(impl_->listenFd, wait) != 1) return 0;
    return dispatch();
}

}  // namespace w32
