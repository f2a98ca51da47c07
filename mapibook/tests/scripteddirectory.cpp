/*
 * Plays an LDAP server that misbehaves in a chosen way. One thread polls the listening socket,
 * accepts a connection and finishes that mode's script for it before it takes the next.
 * Connections that were not reset end up in held_, open and unanswered; the mutex guards that list
 * because release() runs on the test's thread. The destructor sets stop_ and joins the thread
 * before its last release(), so no descriptor can be added afterwards.
 */
#include "scripteddirectory.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "pipechild.h"

namespace mbtest {
namespace {

// The extended response: success, no name, no value; the request's message
// id is its third element's byte (short lengths throughout).
void answerStartTls(int fd) {
    unsigned char request[512];
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, request, sizeof request, 0);
    // With a one-byte outer length the request starts 30, length, 02 01, id, which puts the id at
    // index 4. A request of another shape gets no answer.
    if (n < 5 || request[2] != 0x02 || request[3] != 0x01) return;
    // The lengths are fixed by hand: 0x0c is 12 bytes, 3 for the message id and 9 for the
    // response, whose own content is 7. Another field means changing both.
    const unsigned char response[] = {0x30, 0x0c, 0x02, 0x01, request[4], 0x78, 0x07,
                                      0x0a, 0x01, 0x00, 0x04, 0x00, 0x04, 0x00};
    (void)::send(fd, response, sizeof response, MSG_NOSIGNAL);
}

void resetAtFirstRequest(int fd) {
    pollfd in{fd, POLLIN, 0};
    char buffer[4096];
    if (::poll(&in, 1, 5000) > 0) (void)::recv(fd, buffer, sizeof buffer, 0);
    // Lingering for zero seconds makes close() send a reset instead of an orderly end. The request
    // is read first so that the client has sent it before the connection breaks.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

// One BER element of a short length (below 128 bytes).
std::string element(unsigned char tag, const std::string& content) {
    // The length is a single byte, so content of 128 bytes or more would be read as a long-form
    // length. The entries below stay under it: "Person 0" has 83 bytes of content, and each
    // further digit adds two.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(content.size()) + content;
}

std::string attribute(const std::string& type, const std::string& value) {
    return element(0x30, element(0x04, type) + element(0x31, element(0x04, value)));
}

// Person entries (SearchResultEntry) for the first request's message id
// until the client leaves or the directory ends; every write waits at most
// 100 ms at a time.
void sendEntriesWithoutEnd(int fd, const std::atomic<bool>& stop) {
    unsigned char request[4096];
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, request, sizeof request, 0);
    // SEQUENCE (its length short or long), then the message id, one byte.
    if (n < 2 || request[0] != 0x30) return;
    // A set high bit means the low seven bits count the length bytes that follow: 0x84 puts the
    // message id at 2 + 4 = 6, a short length at 2.
    const std::size_t at = 2 + ((request[1] & 0x80) ? (request[1] & 0x7f) : 0);
    if (static_cast<std::size_t>(n) < at + 3 || request[at] != 0x02 || request[at + 1] != 0x01) return;
    const std::string id = element(0x02, std::string(1, static_cast<char>(request[at + 2])));
    for (unsigned long i = 0; !stop; ++i) {
        const std::string entry =
            element(0x30, id + element(0x64, element(0x04, "uid=p" + std::to_string(i) + ",dc=example,dc=com") +
                                                  element(0x30, attribute("objectClass", "inetOrgPerson") +
                                                                    attribute("cn", "Person " + std::to_string(i)))));
        std::size_t sent = 0;
        while (!stop && sent < entry.size()) {
            pollfd out{fd, POLLOUT, 0};
            // A client that stops reading only makes this time out, so stop_ is looked at again; a
            // partial send resumes at sent.
            if (::poll(&out, 1, 100) <= 0) continue;
            const ssize_t w = ::send(fd, entry.data() + sent, entry.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) return;  // the client has gone
            sent += static_cast<std::size_t>(w);
        }
    }
}

}  // namespace

ScriptedDirectory::ScriptedDirectory(Mode mode) : mode_(mode) {
    listener_ = ulvtest::listenOnLoopback(port_, 8);
    // Started last, since run() uses the listening socket at once.
    thread_ = std::thread([this] { run(); });
}

ScriptedDirectory::~ScriptedDirectory() {
    stop_ = true;
    thread_.join();
    release();
    ::close(listener_);
}

std::string ScriptedDirectory::uri(const char* scheme) const {
    return std::string(scheme ? scheme : mode_ == Silent ? "ldaps" : "ldap") + "://127.0.0.1:" + std::to_string(port_);
}

void ScriptedDirectory::release() {
    std::lock_guard lock(m_);
    for (int fd : held_) ::close(fd);
    held_.clear();
}

void ScriptedDirectory::run() {
    ulvtest::holdPipeSignalOnThisThread();
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (mode_ == ResetAtFirstRequest) {
            resetAtFirstRequest(fd);
            // The descriptor is already closed here; holding it would make release() close that
            // number again.
            continue;
        }
        if (mode_ == SilentAfterStartTls) answerStartTls(fd);
        if (mode_ == Endless) sendEntriesWithoutEnd(fd, stop_);
        std::lock_guard lock(m_);
        held_.push_back(fd);
    }
}

}  // namespace mbtest
