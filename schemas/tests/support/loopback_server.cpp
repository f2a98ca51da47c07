#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <csignal>
#include <chrono>
#include <map>
#include <stdexcept>

#include "ulvsoap/online_service.h"
#include "ulvsoap/tls.h"
#include "waits.h"

namespace FaxWS {
// Both schemas' dispatchers have the same names, told apart by namespace. soap_serve handles a
// connection from the start, while soap_serve_request expects soap_begin_serve to have been
// called, as serveBoth does.
int soap_serve(struct soap*);
int soap_serve_request(struct soap*);
}
namespace AccountMgmt {
int soap_serve(struct soap*);
int soap_serve_request(struct soap*);
}

namespace loopback {

namespace {

std::mutex g_handlersMutex;
// One table for the whole process: servers running at the same time share their handlers, keyed by
// operation name alone.
std::map<std::string, Handler> g_handlers;

}  // namespace

void handle(const std::string& operation, Handler handler)
{
    std::lock_guard lock(g_handlersMutex);
    // A second handler for the same operation replaces the first.
    g_handlers[operation] = std::move(handler);
}

void clearHandlers()
{
    std::lock_guard lock(g_handlersMutex);
    g_handlers.clear();
}

int dispatch(struct soap* soap, const char* operation, void* request, void* response)
{
    // The handler is copied under the lock and run after it is released. A slow handler then
    // blocks nobody, and a handler may itself call handle or clearHandlers, which would deadlock
    // if the lock were still held.
    Handler handler;
    {
        std::lock_guard lock(g_handlersMutex);
        auto it = g_handlers.find(operation);
        if (it != g_handlers.end())
            handler = it->second;
    }
    if (!handler)
        return soap_receiver_fault(soap, "no handler for this operation", nullptr);
    return handler(soap, request, response);
}

namespace {

using RecvFn = std::size_t (*)(struct soap*, char*, std::size_t);

// One request to whichever service knows its element (the element peeked by
// the first dispatcher stays peeked for the second).
void serveBoth(struct soap* soap)
{
    if (soap_begin_serve(soap))
        return;
    if (FaxWS::soap_serve_request(soap) == SOAP_NO_METHOD) {
        // The first service's "no such method" must be cleared, or it would still stand as the
        // error when the second service has answered.
        soap->error = SOAP_OK;
        AccountMgmt::soap_serve_request(soap);
    }
    // Codes from SOAP_STOP up say that the operation has sent its own reply, so a fault is sent
    // only for the errors below it.
    if (soap->error && soap->error < SOAP_STOP)
        soap_send_fault(soap);
}

// Lives on run's stack for one connection, reached through soap->user; next is the runtime's own
// receive function, put back afterwards.
struct ConnectionRecord {
    RecvFn next;
    std::string bytes;
};

std::size_t recordRecv(struct soap* soap, char* buffer, std::size_t size)
{
    auto* record = static_cast<ConnectionRecord*>(soap->user);
    // The runtime's receive function does the TLS reading itself, so what is recorded here is
    // plain text even on a TLS connection. At the end of the stream n is 0 and nothing is added.
    const std::size_t n = record->next(soap, buffer, size);
    record->bytes.append(buffer, n);
    return n;
}

}  // namespace

LoopbackServer::LoopbackServer(Schema schema, std::string serverPem) : schema_(schema), tls_(!serverPem.empty())
{
    soap_ = soap_new1(SOAP_C_UTFSTRING);
    ulvsoap::useOnlineConventions(soap_);
    start(serverPem);
}

LoopbackServer::LoopbackServer(ServeFn serve, const struct Namespace* namespaces, std::string serverPem)
    : schema_(Schema::Fax), serve_(serve), tls_(!serverPem.empty())
{
    soap_ = soap_new1(SOAP_C_UTFSTRING);
    ulvsoap::useOnlineConventions(soap_);
    // Must follow useOnlineConventions, which would otherwise put the online table back. The
    // context keeps the pointer, so the table has to outlive the server. The schema given above
    // has no effect here while serve_ is set, since run looks at serve_ first.
    soap_set_namespaces(soap_, namespaces);
    start(serverPem);
}

void LoopbackServer::start(const std::string& serverPem)
{
    // A client that stops reading must not end the test program: TLS writes
    // go through write(), which the send flags do not cover.
    signal(SIGPIPE, SIG_IGN);
    soap_->bind_flags = SO_REUSEADDR;
    soap_->accept_timeout = -100000;  // 100 ms: the loop checks the stop flag
    soap_->recv_timeout = 5;
    soap_->send_timeout = 5;
    if (tls_) {
        ulvsoap::initTls();
        if (soap_ssl_server_context(soap_, SOAP_SSL_DEFAULT, serverPem.c_str(), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr))
        {
            char text[512] = {};
            soap_sprint_fault(soap_, text, sizeof text);
            throw std::runtime_error(std::string("TLS server context failed: ") + text);
        }
    }
    // Port 0 lets the system choose a free port, which getsockname reads back below for url and
    // hostAndPort.
    if (!soap_valid_socket(soap_bind(soap_, "127.0.0.1", 0, 16)))
        throw std::runtime_error("bind failed");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(soap_->master, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the port is known and the context is complete: from here until the join
    // the context belongs to the thread.
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    stop_ = true;
    // The thread works on soap_, so it has to end before the context is released. It notices the
    // flag after its current connection or the 100 ms accept time-out.
    thread_.join();
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

std::string LoopbackServer::url(const std::string& path) const
{
    return std::string(tls_ ? "https://" : "http://") + hostAndPort() + path;
}

std::string LoopbackServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::replyRaw(std::string body, int status)
{
    std::lock_guard lock(mutex_);
    // Stays in force for later connections until it is replaced; an empty body goes back to normal
    // serving. A writer set by replyStream takes precedence.
    raw_ = std::move(body);
    rawStatus_ = status;
}

void LoopbackServer::replyStream(Writer writer, int holdSeconds)
{
    std::lock_guard lock(mutex_);
    writer_ = std::move(writer);
    holdSeconds_ = holdSeconds;
    // The results of an earlier stream are cleared, so they cannot be taken for those of the new
    // one.
    clientClosedFirst_ = false;
    streamed_ = 0;
}

bool LoopbackServer::clientClosedFirst() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Waits until the stream now running has stored its result, or for 120 s at most. With
            // no stream running it returns the last result at once.
            if (!streaming_ || std::chrono::steady_clock::now() > deadline)
                return clientClosedFirst_;
        }
        // The lock is released before the sleep, since stream needs it to store its result.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::uint64_t LoopbackServer::streamedBytes() const
{
    // Called just for its wait. It takes mutex_ itself, so the lock here may come only afterwards.
    clientClosedFirst();
    std::lock_guard lock(mutex_);
    return streamed_;
}

void LoopbackServer::stream(const Writer& writer, int holdSeconds)
{
    {
        std::lock_guard lock(mutex_);
        streaming_ = true;
    }
    // Reads the request's headers, so the answer does not start before the request has come in.
    soap_begin_serve(soap_);
    bool open = true;
    std::uint64_t sent = 0;
    writer([&](const char* data, std::size_t size) {
        // After the first failed send, open stays false and each further call is refused, which
        // tells the writer to stop.
        if (!open || soap_send_raw(soap_, data, size) != SOAP_OK)
            return open = false;
        sent += size;
        return true;
    });
    if (open && soap_flush(soap_) != SOAP_OK)
        open = false;
    bool clientClosed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(holdSeconds);
    // Keeps the connection open after the answer to see whether the client closes it first. The
    // wait ends at the hold time, when the server stops or when the client closes.
    while (open && !stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{soap_->socket, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        // A readable socket may just hold more of the request, which is read and dropped; 0 means
        // the client's end is closed.
        if (soap_->frecv(soap_, buffer, sizeof buffer) == 0) {
            clientClosed = true;
            break;
        }
    }
    std::lock_guard lock(mutex_);
    clientClosedFirst_ = clientClosed;
    streamed_ = sent;
    streaming_ = false;
}

// Builds a writer that makes its filling as it goes, so an answer of several gigabytes takes only
// one 64 KiB chunk of memory. The declared length covers prefix, filling and suffix.
LoopbackServer::Writer hugeAnswer(std::string prefix, std::uint64_t fill, std::string suffix)
{
    return [prefix = std::move(prefix), fill, suffix = std::move(suffix)](const LoopbackServer::Sender& send) {
        const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                   std::to_string(prefix.size() + fill + suffix.size()) + "\r\n\r\n";
        if (!send(header.data(), header.size()) || !send(prefix.data(), prefix.size()))
            return;
        const std::string chunk(64 * 1024, 'x');
        for (std::uint64_t left = fill; left > 0;) {
            // A fill of 150,000 goes out as 65,536, 65,536 and 18,928 bytes.
            const std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
            if (!send(chunk.data(), n))
                return;
            left -= n;
        }
        send(suffix.data(), suffix.size());
    };
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Requests are counted when their connection has ended, so this also waits for the server to
// finish with them. Gives false when the time runs out first.
bool LoopbackServer::waitForRequests(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + ulvtest::kStartWait;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (requests_.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void LoopbackServer::run()
{
    while (!stop_) {
        if (!soap_valid_socket(soap_accept(soap_)))
            continue;  // time-out (checks the stop flag) or a failed accept
        ConnectionRecord record{soap_->frecv, {}};
        soap_->user = &record;
        // Put in place before the TLS handshake and the first read, so that the record has the
        // request from its first byte.
        soap_->frecv = recordRecv;
        if (!tls_ || soap_ssl_accept(soap_) == SOAP_OK) {
            std::string raw;
            int status = 200;
            Writer writer;
            int hold = 0;
            {
                // The settings are copied under the lock, so a change made during a connection
                // applies from the next one.
                std::lock_guard lock(mutex_);
                raw = raw_;
                status = rawStatus_;
                writer = writer_;
                hold = holdSeconds_;
            }
            if (writer) {
                stream(writer, hold);
            } else if (!raw.empty()) {
                soap_begin_serve(soap_);
                soap_->http_content = "text/xml; charset=utf-8";
                // A status other than 200 is added to SOAP_FILE, which the runtime turns back into
                // the HTTP status: SOAP_FILE + 500 is sent as 500. SOAP_FILE also makes it use the
                // content type set above.
                if (soap_response(soap_, status == 200 ? SOAP_FILE : SOAP_FILE + status) == SOAP_OK &&
                    soap_send_raw(soap_, raw.data(), raw.size()) == SOAP_OK)
                    soap_end_send(soap_);
            } else if (serve_) {
                serve_(soap_);
            } else if (schema_ == Schema::Both) {
                serveBoth(soap_);
            } else if (schema_ == Schema::Fax) {
                FaxWS::soap_serve(soap_);
            } else {
                AccountMgmt::soap_serve(soap_);
            }
        }
        // The record goes out of scope at the end of this round, so the context must let go of it
        // before the next connection.
        soap_->frecv = record.next;
        soap_->user = nullptr;
        soap_destroy(soap_);
        soap_end(soap_);
        soap_closesock(soap_);
        // A connection that brought no data, such as one whose TLS handshake failed, is not
        // counted as a request.
        if (!record.bytes.empty()) {
            std::lock_guard lock(mutex_);
            requests_.push_back(record.bytes);
        }
    }
}

}  // namespace loopback
