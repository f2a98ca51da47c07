// A SOAP server on 127.0.0.1 (random port), plain HTTP or TLS, generated from
// the same schema headers as the clients (the servers' side of the schemas'
// namespaces, named FaxWSLoop and AccountMgmtLoop in the tests). Each accepted connection serves one request through the
// generated dispatcher and the handlers set with loopback::on, or answers
// with raw bytes when a raw reply is set. Every wait is bounded; the server
// stops when it is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ulvsoap/runtime.h"

namespace loopback {

// Both: one host serving the fax and the account-management service, each
// request going to the service whose element it carries.
enum class Schema { Fax, Account, Both };

class LoopbackServer {
public:
    // serverPem empty: plain HTTP.
    explicit LoopbackServer(Schema schema, std::string serverPem = {});
    // A server of another schema: its generated dispatcher and namespace table.
    using ServeFn = int (*)(struct soap*);
    LoopbackServer(ServeFn serve, const struct Namespace* namespaces, std::string serverPem = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http(s)://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    // "127.0.0.1:<port>", as a host setting.
    std::string hostAndPort() const;
    // Answers every later request with these bytes as a text/xml body and
    // the HTTP status given.
    void replyRaw(std::string body, int status = 200);
    // A streamed answer to every later request: once the request is read,
    // `writer` writes the whole HTTP answer (status line and headers too)
    // through the sender it is given, which answers false once the client no
    // longer reads. The connection then stays open until the client closes it
    // or `holdSeconds` pass.
    using Sender = std::function<bool(const char* data, std::size_t size)>;
    using Writer = std::function<void(const Sender&)>;
    void replyStream(Writer writer, int holdSeconds = 0);
    // Whether the client closed the last streamed answer's connection while
    // the server still held it open (rather than the server at the end of its
    // hold, or the server's own write failing first); waits (bounded) for
    // a streamed answer under way to end.
    bool clientClosedFirst() const;
    // Bytes of the last streamed answer the client took; waits (bounded) as
    // clientClosedFirst does.
    std::uint64_t streamedBytes() const;

    // The raw HTTP requests read so far (header and body as received).
    std::vector<std::string> requests() const;
    // Waits (bounded) until `count` requests were read.
    bool waitForRequests(std::size_t count) const;

private:
    void start(const std::string& serverPem);
    void run();
    void stream(const Writer& writer, int holdSeconds);
    Schema schema_;
    ServeFn serve_ = nullptr;
    bool tls_;
    struct soap* soap_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::string raw_;
    int rawStatus_ = 200;
    Writer writer_;
    int holdSeconds_ = 0;
    bool clientClosedFirst_ = false;
    bool streaming_ = false;
    std::uint64_t streamed_ = 0;
    std::thread thread_;
};

// Handlers by operation name (shared by both bindings of an operation). The
// handler fills the response and returns SOAP_OK, or returns a fault
// (soap_sender_fault, soap_receiver_fault). An operation without a handler
// answers with a server fault.
using Handler = std::function<int(struct soap*, void* request, void* response)>;
void handle(const std::string& operation, Handler handler);
void clearHandlers();
int dispatch(struct soap* soap, const char* operation, void* request, void* response);

template <class Request, class Response, class F>
void on(const std::string& operation, F f)
{
    handle(operation, [f](struct soap* soap, void* request, void* response) {
        return f(soap, *static_cast<Request*>(request), *static_cast<Response*>(response));
    });
}

// A writer for replyStream: an HTTP 200 answer of text/xml whose body is
// `prefix`, `fill` bytes of 'x' (never held whole) and `suffix`, with its
// exact Content-Length.
LoopbackServer::Writer hugeAnswer(std::string prefix, std::uint64_t fill, std::string suffix);

}  // namespace loopback
