// The reading side of a mailslot: CreateMailslot, its handle's reads and
// GetMailslotInfo. Datagrams are taken from the socket into a small queue in
// memory, so that the next message's size and the count are known and a
// message too long for the caller's buffer stays first in line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/mailslot.h"
#include "w32/text.h"

namespace w32 {

namespace {

// Both limits are tested before each receive, so the byte total can pass kQueueBytes by up to one
// message. Beyond them, datagrams stay in the socket.
constexpr std::size_t kQueueMessages = 1024;
constexpr std::size_t kQueueBytes = 4 * 1024 * 1024;
// A wait "forever" polls in slices of this length.
constexpr int kForeverSliceMs = 1000;

struct Message {
    std::string data;
    mailslot::Sender sender;
};

// Owns the socket, the lock descriptor and the socket's file. Reads, info and the setters may come
// from several threads: lock_ guards the queue, its byte count, the receive buffer, the accept
// flags and the drop count, while the other members stay fixed after construction.
class MailslotReader : public StreamObject {
public:
    MailslotReader(int sock, int lockFd, std::string path, DWORD maxSize, DWORD timeout)
        : sock_(sock), lockFd_(lockFd), path_(std::move(path)), maxSize_(maxSize), timeout_(timeout),
          limit_(maxSize == 0 || maxSize > kMaxMailslotMessage ? kMaxMailslotMessage : maxSize),
          buffer_(static_cast<std::size_t>(limit_) + 1) {}

    ~MailslotReader() override {
        // Closing lockFd_ first would let a new reader bind the same path, and this unlink would
        // then remove the new reader's socket.
        unlink(path_.c_str());  // still under our lock: the socket is ours
        close(sock_);
        close(lockFd_);
    }

    BOOL read(void* buffer, DWORD toRead, DWORD* read, OVERLAPPED*) override {
        return readMessage(buffer, toRead, read, nullptr);
    }

    // Hands over one whole message or none. Each round first drains the socket and looks at the
    // queue, and only then checks the deadline, so a timeout of 0 still returns a message that is
    // already waiting.
    BOOL readMessage(void* buffer, DWORD size, DWORD* read, mailslot::Sender* sender) {
        if (read) *read = 0;
        using clock = std::chrono::steady_clock;
        const bool forever = timeout_ == MAILSLOT_WAIT_FOREVER;
        const auto deadline = clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_);
        for (;;) {
            {
                std::lock_guard g(lock_);
                drain();
                if (!queue_.empty()) {
                    Message& m = queue_.front();
                    // With a 300-byte message and a 200-byte buffer the call fails and the message
                    // stays; a retry with 300 bytes gets it. An empty message succeeds even with a
                    // null buffer and reports 0 bytes read.
                    if (m.data.size() > size || (!buffer && !m.data.empty())) {
                        SetLastError(ERROR_INSUFFICIENT_BUFFER);
                        return FALSE;
                    }
                    if (!m.data.empty()) std::memcpy(buffer, m.data.data(), m.data.size());
                    if (read) *read = static_cast<DWORD>(m.data.size());
                    if (sender) *sender = m.sender;
                    queuedBytes_ -= m.data.size();
                    queue_.pop_front();
                    return TRUE;
                }
            }
            // The lock is free while waiting, so info() or another read may move the awaited
            // datagram into the queue and leave the socket quiet. The slice bounds how long an
            // endless wait can overlook it.
            int wait = kForeverSliceMs;
            if (!forever) {
                // Rounds down, so less than one millisecond left counts as timed out.
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
                if (left <= 0) {
                    SetLastError(ERROR_SEM_TIMEOUT);
                    return FALSE;
                }
                wait = static_cast<int>(left);
            }
            // A time-out is not handled here: the loop drains once more before giving up.
            if (ipc::waitReadable(sock_, wait) < 0) {
                SetLastErrorFromErrno();
                return FALSE;
            }
        }
    }

    // Draining first makes the figures include datagrams still in the socket, up to the queue
    // limits. The maximum is reported as the creator gave it, so 0 stays 0 although limit_
    // applies.
    void info(LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount, LPDWORD readTimeout) {
        std::lock_guard g(lock_);
        drain();
        if (maxMessageSize) *maxMessageSize = maxSize_;
        if (nextSize) *nextSize = queue_.empty() ? MAILSLOT_NO_MESSAGE : static_cast<DWORD>(queue_.front().data.size());
        if (messageCount) *messageCount = static_cast<DWORD>(queue_.size());
        if (readTimeout) *readTimeout = timeout_;
    }

    // Takes effect at the next drain: messages already queued stay, and those already dropped do
    // not come back.
    void setAcceptRoot(bool accept) {
        std::lock_guard g(lock_);
        acceptRoot_ = accept;
    }
    void setAcceptAll(bool accept) {
        std::lock_guard g(lock_);
        acceptAll_ = accept;
    }
    // Counts what earlier drains refused; it does not look at the socket itself.
    DWORD dropped() {
        std::lock_guard g(lock_);
        return dropped_;
    }

private:
    // Moves what waits in the socket to the queue, dropping what the reader
    // must not see. Caller holds lock_.
    void drain() {
        while (queue_.size() < kQueueMessages && queuedBytes_ < kQueueBytes) {
            iovec iov{buffer_.data(), buffer_.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // MSG_TRUNC returns a datagram's full length even when it exceeds the buffer, which
            // lets the size check below notice it. MSG_DONTWAIT matters because lock_ is held.
            ssize_t n = recvmsg(sock_, &msg, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;  // EAGAIN: nothing more
            }
            bool haveCred = false;
            ucred cred{};
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET) continue;
                if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    haveCred = true;
                } else if (c->cmsg_type == SCM_RIGHTS) {
                    // Descriptors nobody asked for: close them.
                    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (std::size_t i = 0; i < count; ++i) {
                        int fd;
                        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                        close(fd);
                    }
                }
            }
            // The kernel supplies these credentials because SO_PASSCRED is set on the socket. A
            // message without them is refused even under acceptAll_.
            bool allowed = haveCred && (acceptAll_ || cred.uid == geteuid() || (acceptRoot_ && cred.uid == 0));
            // With a limit of 400, a 500-byte datagram gives n = 500 and is dropped whole, not cut
            // short.
            if (!allowed || static_cast<std::size_t>(n) > limit_) {
                ++dropped_;
                continue;
            }
            queue_.push_back({std::string(buffer_.data(), static_cast<std::size_t>(n)), {cred.uid, cred.pid}});
            // Must mirror the subtraction in readMessage, or the byte limit drifts.
            queuedBytes_ += static_cast<std::size_t>(n);
        }
    }

    int sock_;
    // Holds the flock on the ".lock" file; closing it gives up the slot name.
    int lockFd_;
    std::string path_;
    DWORD maxSize_;
    DWORD timeout_;
    // The size enforced on arrival. Declared before buffer_, whose length is computed from it.
    DWORD limit_;
    std::vector<char> buffer_;
    std::mutex lock_;
    std::deque<Message> queue_;
    std::size_t queuedBytes_ = 0;
    bool acceptRoot_ = false;
    bool acceptAll_ = false;
    DWORD dropped_ = 0;
};

// Takes the name's lock before touching the socket file, so at most one reader serves a path. On
// failure the descriptors opened so far are closed and the last error is set.
HANDLE createMailslot(const std::string& name, DWORD maxSize, DWORD timeout) {
    std::string path = mailslot::socketPath(name);
    if (path.empty()) return INVALID_HANDLE_VALUE;
    std::string dir = path.substr(0, path.rfind('/'));
    // A machine slot lives in a folder that only the machine's owner can
    // change, so that nobody else can take its name or swap its socket.
    bool machine = dir == folders::machineMailslots();
    if (!(machine ? folders::makeMachineFolder(dir) : folders::makePrivateDir(dir))) return INVALID_HANDLE_VALUE;

    std::string lockPath = path + ".lock";
    // The lock has its own file because the socket file is removed and recreated. A leftover lock
    // file does no harm, since the flock ends with the process that held it.
    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    while (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved because close may change errno.
        int err = errno;
        close(lockFd);
        SetLastError(err == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    sockaddr_un addr;
    socklen_t len;
    int sock = -1;
    // The error is recorded before the closes can overwrite errno. Pass false when the last error
    // is already set.
    auto fail = [&](bool fromErrno) {
        if (fromErrno) SetLastErrorFromErrno();
        if (sock >= 0) close(sock);
        close(lockFd);
        return INVALID_HANDLE_VALUE;
    };
    if (!ipc::makeAddress(path, addr, len)) return fail(false);
    sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) return fail(true);
    int on = 1;
    // Set before bind, so that no datagram can arrive without the credentials drain() demands.
    if (setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) return fail(true);
    // bind would fail on an existing file, even one with no reader behind it.
    unlink(path.c_str());  // a dead reader's socket: we hold the lock
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), len) != 0) return fail(true);
    // Writers of every user may reach a machine slot (the print system's
    // filter runs as its own user); the reader decides whom it accepts.
    if (machine && chmod(path.c_str(), 0666) != 0) {
        SetLastErrorFromErrno();
        unlink(path.c_str());
        return fail(false);
    }
    // From here the reader owns both descriptors, and closing the handle releases them.
    return handles::insert(std::make_shared<MailslotReader>(sock, lockFd, path, maxSize, timeout));
}

// The shared reference keeps the reader alive for the whole call, even if the handle is closed
// meanwhile.
std::shared_ptr<MailslotReader> reader(HANDLE h) {
    auto r = handles::get<MailslotReader>(h);
    if (!r) SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

}  // namespace

HANDLE CreateMailslotW(LPCWSTR name, DWORD nMaxMessageSize, DWORD lReadTimeout, LPSECURITY_ATTRIBUTES) {
    if (!name) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return createMailslot(text::utf16ToUtf8(text::view(name)), nMaxMessageSize, lReadTimeout);
}

HANDLE CreateMailslotA(LPCSTR name, DWORD nMaxMessageSize, DWORD lReadTimeout, LPSECURITY_ATTRIBUTES) {
    if (!name) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return createMailslot(text::ansiToUtf8(name), nMaxMessageSize, lReadTimeout);
}

// Each output pointer may be null.
BOOL GetMailslotInfo(HANDLE mailslot, LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount,
                     LPDWORD readTimeout) {
    auto r = reader(mailslot);
    if (!r) return FALSE;
    r->info(maxMessageSize, nextSize, messageCount, readTimeout);
    return TRUE;
}

namespace mailslot {

BOOL readMessage(HANDLE h, void* buffer, DWORD size, DWORD* read, Sender* sender) {
    auto r = reader(h);
    if (!r) {
        if (read) *read = 0;
        return FALSE;
    }
    return r->readMessage(buffer, size, read, sender);
}

BOOL acceptRootSenders(HANDLE h, bool accept) {
    auto r = reader(h);
    if (!r) return FALSE;
    r->setAcceptRoot(accept);
    return TRUE;
}

BOOL acceptAllSenders(HANDLE h, bool accept) {
    auto r = reader(h);
    if (!r) return FALSE;
    r->setAcceptAll(accept);
    return TRUE;
}

// An invalid handle also gives 0, but sets ERROR_INVALID_HANDLE.
DWORD droppedMessages(HANDLE h) {
    auto r = reader(h);
    return r ? r->dropped() : 0;
}

}  // namespace mailslot

}  // namespace w32
