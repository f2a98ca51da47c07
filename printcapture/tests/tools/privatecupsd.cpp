// privatecupsd <dir> <ulv-root> <env-file>: runs a private cupsd for the
// demo and the benchmarks (the same one the tests use) until SIGTERM or
// SIGINT, then stops it. Writes CUPS_SERVER=... and CUPS_SERVERBIN=... to
// env-file once the scheduler answers.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "privatecups.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: privatecupsd <dir> <ulv-root> <env-file>\n");
        return 2;
    }
    const std::string why = pctest::PrivateCups::cannotRun();
    if (!why.empty()) {
        std::fprintf(stderr, "privatecupsd: %s\n", why.c_str());
        return 1;
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    pctest::PrivateCups cups(argv[1], argv[2]);
    if (!cups.start()) {
        std::fprintf(stderr, "privatecupsd: %s\n", cups.why().c_str());
        return 1;
    }
    {
        const std::string temp = std::string(argv[3]) + ".tmp";
        std::ofstream env(temp);
        env << "CUPS_SERVER=" << cups.socket() << "\nCUPS_SERVERBIN=" << cups.serverBin() << "\n";
        env.close();
        std::rename(temp.c_str(), argv[3]);
    }
    while (!g_stop) pause();
    cups.stop();
    return 0;
}
