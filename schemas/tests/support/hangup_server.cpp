/*
 * Accepts TLS clients one at a time on a thread of its own and drops each at the point set by
 * when_. The constructor prepares the TLS context and the listener before it starts the thread;
 * run then takes connections until stop_ is set, and serve does the handshake, reads as far as the
 * case needs and ends the TLS session. The stop flag and the handshake count are atomic because
 * the test's thread uses them while the server runs.
 */
#include "hangup_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "pipechild.h"

namespace loopback {

namespace {

SSL_CTX* ctx(void* p)
{
    return static_cast<SSL_CTX*>(p);
}

}  // namespace

const char* hangUpName(HangUp when)
{
    switch (when) {
    case HangUp::AfterHandshake:
        return "hangs up after the handshake";
    case HangUp::AfterHeaders:
        return "hangs up after the headers";
    case HangUp::RefuseUpload:
        return "answers 413 during the upload and hangs up";
    }
    return "";
}

HangUpServer::HangUpServer(const std::string& serverPem, HangUp when) : when_(when)
{
    SSL_CTX* c = SSL_CTX_new(TLS_server_method());
    if (!c || SSL_CTX_use_certificate_chain_file(c, serverPem.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(c, serverPem.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        if (c)
            SSL_CTX_free(c);
        throw std::runtime_error("TLS server context failed for " + serverPem);
    }
    context_ = c;
    try {
        listener_ = ulvtest::listenOnLoopback(port_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the TLS context
        // is released here.
        SSL_CTX_free(c);
        throw;
    }
    thread_ = std::thread([this] { run(); });
}

HangUpServer::~HangUpServer()
{
    stop_ = true;
    // The thread uses the listener and the TLS context, so both are released only after it has
    // ended. An idle thread sees the flag within about 100 ms.
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx(context_));
}

std::string HangUpServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string HangUpServer::url() const
{
    return "https://" + hostAndPort();
}

void HangUpServer::run()
{
    // The server's writes to a client that left raise SIGPIPE on this thread:
    // held here, never delivered.
    ulvtest::holdPipeSignalOnThisThread();
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // Waiting in short steps rather than blocking in accept lets the loop notice stop_ when no
        // client comes.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
    }
}

void HangUpServer::serve(int fd)
{
    // Five seconds for each single receive or send, so a silent client cannot hold the thread for
    // good.
    const timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    SSL* ssl = SSL_new(ctx(context_));
    if (!ssl)
        return;
    // The TLS session does not take over the descriptor: SSL_free leaves it open and run closes
    // it.
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        if (when_ != HangUp::AfterHandshake) {
            std::string head;
            char buffer[4096];
            // Stops at the blank line that ends the headers, at 64 KiB or when a read fails. Part
            // of the body may come in with the last read.
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            if (when_ == HangUp::RefuseUpload) {
                static const char answer[] = "HTTP/1.1 413 Request Entity Too Large\r\nContent-Length: 0\r\n"
                                             "Connection: close\r\n\r\n";
                // The size less one leaves out the string's closing null.
                SSL_write(ssl, answer, sizeof answer - 1);
            }
        }
    }
    // No close_notify: the connection just ends, with what the client sent
    // still unread (the kernel answers its further writes with a reset).
    SSL_free(ssl);
    // OpenSSL keeps its errors per thread, and this thread goes on to serve the next client.
    ERR_clear_error();
}

}  // namespace loopback
