// wsapi_fakeserver --dir DIR [--lifetime SECONDS]: the fake fax server over
// TLS in a process of its own. Makes a test CA and server certificate in
// DIR, listens on 127.0.0.1, writes DIR/ca.pem (the CA to put beside the
// gateway as cacerts.pem) and then DIR/port, answers Success to every call
// and counts what it received in DIR/requests (one line per request: its
// size in bytes). Ends on SIGTERM or after the lifetime (default 120 s).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fakefaxserver.h"
#include "test_pki.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    int lifetime = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--lifetime")) lifetime = std::atoi(argv[i + 1]);
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: wsapi_fakeserver --dir DIR [--lifetime SECONDS]\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    loopback::TestPki pki = loopback::makeTestPki(dir);
    std::filesystem::copy_file(pki.caFile, dir + "/ca.pem", std::filesystem::copy_options::overwrite_existing);
    wsapitest::FakeFaxServer server(pki.serverPem);
    {
        std::ofstream port(dir + "/port.tmp");
        port << server.port() << "\n";
    }
    std::filesystem::rename(dir + "/port.tmp", dir + "/port");
    std::size_t written = 0;
    for (int tick = 0; !g_stop && tick < lifetime * 10; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto requests = server.requests();
        if (requests.size() > written) {
            std::ofstream out(dir + "/requests", std::ios::app);
            for (; written < requests.size(); ++written) out << requests[written].size() << "\n";
        }
    }
    return 0;
}
