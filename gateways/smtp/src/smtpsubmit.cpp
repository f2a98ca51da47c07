#include "smtpsubmit.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include "w32/pipesignal.h"

namespace bxsmtpgw {
namespace {

struct Transfer {
    int fd = -1;
    bool authRequired = false;
    bool authSent = false;
    bool refusedUnauthenticated = false;
    bool tls = false;  // TLS data went over the connection
    // A command went out and its reply is not yet whole.
    bool awaitingReply = false;
    // A command went out while the one before it still lacked its reply:
    // libcurl gave up waiting (QUIT follows a reply that timed out).
    bool replyMissed = false;
    // The whole mail has been handed to libcurl (its final dot follows).
    std::optional<std::chrono::steady_clock::time_point> mailEnd;
    std::chrono::seconds stall{60};
    curl_socket_t socket = CURL_SOCKET_BAD;
    // The mail going out: libcurl has `sent` of its bytes, `queued` of
    // which had not yet left the machine, when either last changed
    // (`moved`).
    bool uploading = false;
    curl_off_t sent = -1;
    int queued = -1;
    std::chrono::steady_clock::time_point moved;
};

// The bytes written to the socket that the server has not yet taken; -1
// when unknown.
int unsentBytes(curl_socket_t s) {
    int n = 0;
    return s != CURL_SOCKET_BAD && ::ioctl(s, SIOCOUTQ, &n) == 0 ? n : -1;
}

// Whether the mail has left the machine: none of it waits in the socket's
// buffer, and what is on its way but not yet acknowledged would reach the
// server within a second at the rate the link has delivered (a peer may
// hold its acknowledgement back for tens of milliseconds).
bool mailHasLeft(curl_socket_t s) {
    const int unacknowledged = unsentBytes(s);
    if (unacknowledged <= 0) return true;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_delivery_rate) + sizeof info.tcpi_delivery_rate)
        return false;
    return info.tcpi_notsent_bytes == 0 && static_cast<std::uint64_t>(unacknowledged) < info.tcpi_delivery_rate;
}

// Waits, in steps of a few milliseconds, until the bytes written to the
// socket have left the machine: false when none of them moved for the
// stall time. A connection in error or hung up ends the wait at once (the
// next write fails the send).
bool drained(Transfer& t) {
    int stepMs = 1;
    t.queued = unsentBytes(t.socket);
    t.moved = std::chrono::steady_clock::now();
    while (!mailHasLeft(t.socket)) {
        pollfd p{t.socket, 0, 0};
        if (::poll(&p, 1, stepMs) > 0) return true;
        stepMs = std::min(stepMs * 2, 16);
        const int unsent = unsentBytes(t.socket);
        const auto now = std::chrono::steady_clock::now();
        if (unsent != t.queued) {
            t.queued = unsent;
            t.moved = now;
        } else if (now - t.moved > t.stall) {
            return false;
        }
    }
    return true;
}

size_t readMail(char* buffer, size_t size, size_t items, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // The server offered no AUTH and libcurl went on without logging in:
    // nothing is sent without the configured login.
    if (t->authRequired && !t->authSent) {
        t->refusedUnauthenticated = true;
        return CURL_READFUNC_ABORT;
    }
    if (!t->uploading) {
        t->uploading = true;
        t->moved = std::chrono::steady_clock::now();
    }
    ssize_t n;
    do {
        n = ::read(t->fd, buffer, size * items);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return CURL_READFUNC_ABORT;
    if (n == 0 && !t->mailEnd) {
        // The buffers between a slow link and the server can hold much more
        // than the stall time's worth of mail: the final dot, whose reply
        // the server owes within the stall time, goes once they are empty.
        // libcurl asks for more only once it has written all it was given.
        if (!drained(*t)) return CURL_READFUNC_ABORT;
        t->mailEnd = std::chrono::steady_clock::now();
    }
    return static_cast<size_t>(n);
}

int recordSocket(void* user, curl_socket_t s, curlsocktype) {
    static_cast<Transfer*>(user)->socket = s;
    return CURL_SOCKOPT_OK;
}

// Once the mail is out, the server's last replies (to the final dot and to
// QUIT) get the stall time between them: libcurl would give each its own
// response time-out. Once a reply has timed out, the answer to the QUIT
// that follows is not awaited. Called at least once a second while libcurl
// waits. While the mail goes out, a link that takes none of it for the
// stall time ends the send (libcurl's speed meter would also count the wait
// for the last bytes to leave as a stall).
int afterMail(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->replyMissed) return 1;
    const auto now = std::chrono::steady_clock::now();
    if (t->uploading && !t->mailEnd) {
        const int unsent = unsentBytes(t->socket);
        if (ulnow != t->sent || unsent != t->queued) {
            t->sent = ulnow;
            t->queued = unsent;
            t->moved = now;
        }
        return now - t->moved > t->stall ? 1 : 0;
    }
    return t->mailEnd && now - *t->mailEnd > t->stall ? 1 : 0;
}

// Only watches which commands went out and which replies came in; nothing
// is logged from here.
int watch(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        if (size >= 5 && std::strncmp(data, "AUTH ", 5) == 0) t->authSent = true;
        // The QUIT after a reply that timed out: its answer is not awaited,
        // the connection is shut at once (which ends libcurl's wait).
        if (t->awaitingReply) {
            t->replyMissed = true;
            if (t->socket != CURL_SOCKET_BAD) ::shutdown(t->socket, SHUT_RDWR);
        }
        t->awaitingReply = true;
    }
    // A reply ends with the line whose code is followed by a blank (or by
    // nothing); "250-" lines go before it.
    if (type == CURLINFO_HEADER_IN && (size < 4 || data[3] != '-')) t->awaitingReply = false;
    if (type == CURLINFO_SSL_DATA_IN || type == CURLINFO_SSL_DATA_OUT) t->tls = true;
    return 0;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string bracketed(const std::string& a) { return "<" + a + ">"; }

}  // namespace

bool isEnvelopeAddress(const std::string& a) {
    if (a.empty() || a.size() > 254) return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '\\' || c == ',' || c == ';')
            return false;
    auto at = a.find('@');
    return at != std::string::npos && at != 0 && at != a.size() - 1;
}

bool isAsciiEnvelopeAddress(const std::string& a) {
    for (unsigned char c : a)
        if (c >= 0x80) return false;
    return isEnvelopeAddress(a);
}

SubmitResult submitMail(const SmtpServer& server, const std::string& from, const std::vector<std::string>& to,
                        int mailFd) {
    // A server that closes while the mail goes out fails the send; it must
    // not end the host (libcurl is told to leave signals alone).
    w32::PipeSignalHold hold;
    globalInit();
    SubmitResult result;
    Transfer t;
    t.fd = mailFd;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start libcurl";
        return result;
    }
    bool implicitTls = server.implicitTls || (server.useTls && server.port == 465);
    std::string host = server.host;
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(server.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, server.connectTimeoutSeconds);
    // Every wait for a reply ends after the stall time (libcurl's own is
    // 120 s), and after one that timed out the answer to QUIT is not
    // awaited; the mail ends the send when none of it leaves for the stall
    // time (afterMail; readMail waits for its last bytes to leave before
    // the final dot), and the replies to that dot and to QUIT share one
    // stall time.
    // The handle is used once: the connection is closed, QUIT included,
    // within the transfer instead of in curl_easy_cleanup.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, server.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    t.stall = std::chrono::seconds(server.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &recordSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &afterMail);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, server.caFile.c_str());
    bool credentials = server.auth != SmtpAuth::None;
    if (!implicitTls) {
        // A login never goes in clear unless the user allowed it: a server
        // (or anyone between) that offers no STARTTLS gets no password.
        if (server.useTls || (credentials && !server.allowPlainAuth))
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        else if (credentials)
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    }
    if (credentials) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.account.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, server.auth == SmtpAuth::Ntlm ? "AUTH=NTLM" : "AUTH=LOGIN");
        t.authRequired = true;
    }
    std::string mailFrom = bracketed(from);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_slist* rcpt = nullptr;
    for (const std::string& r : to) rcpt = curl_slist_append(rcpt, bracketed(r).c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readMail);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &watch);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.responseCode);
    result.curlCode = rc;
    result.ok = rc == CURLE_OK;
    result.plainLogin = t.authSent && !t.tls;
    if (t.refusedUnauthenticated) {
        result.ok = false;
        result.error = "the server offers no authentication";
    } else if (!result.ok) {
        result.error = rc == CURLE_ABORTED_BY_CALLBACK && t.mailEnd ? "no reply to the end of the mail in time"
                       : errorText[0]                               ? errorText
                                                                    : curl_easy_strerror(rc);
    }
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace bxsmtpgw
