// A fake fax server on 127.0.0.1 (random port), plain HTTP or TLS, generated
// from the gateway's own schema header (namespace BxWsLoop). It answers the
// three operations the gateway calls with the result codes a test sets, or
// with raw bytes; every request it read is kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace wsapitest {

// No result element in the answer.
inline constexpr int kNoResult = -1;

class FakeFaxServer {
public:
    // serverPem empty: plain HTTP.
    explicit FakeFaxServer(const std::string& serverPem = {});
    ~FakeFaxServer();

    // "https://127.0.0.1:<port>" (or http://): the server address setting.
    std::string address() const;
    int port() const;
    // Results of the next answers (Success, 0, until set); kNoResult leaves
    // the result out.
    void answerFax(int result, int jobIds = 1);
    void answerSms(int result);
    void answerAccount(int result);
    // Raw answer bytes for every later request.
    void replyRaw(const std::string& body, int status = 200);
    // The loopback server itself, for streamed answers (replyStream).
    loopback::LoopbackServer& loop() { return *server_; }
    std::vector<std::string> requests() const;
    bool waitForRequests(std::size_t count) const;

private:
    std::unique_ptr<loopback::LoopbackServer> server_;
};

// The request's XML body without namespace declarations.
std::string requestXml(const std::string& httpRequest);

}  // namespace wsapitest
