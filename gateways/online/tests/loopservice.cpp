// onx_loopservice --pem FILE --portfile FILE [--lifetime SECONDS]: the
// loopback online service in a process of its own (run by
// scripts/bench-onx.sh): TLS on 127.0.0.1 with a random port written to the
// port file; SendFaxEx accepts every job with one job id per recipient and
// reports the recipients and file bytes it received on standard output; the
// account check answers "not found".
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "AccountMgmtLoopH.h"
#include "FaxWSLoopH.h"
#include "loopback_server.h"

int main(int argc, char** argv) {
    std::string pem, portFile;
    int lifetime = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pem")) pem = argv[i + 1];
        else if (!std::strcmp(argv[i], "--portfile")) portFile = argv[i + 1];
        else if (!std::strcmp(argv[i], "--lifetime")) lifetime = std::atoi(argv[i + 1]);
    }
    if (pem.empty() || portFile.empty()) {
        std::fprintf(stderr, "usage: onx_loopservice --pem FILE --portfile FILE [--lifetime SECONDS]\n");
        return 2;
    }
    loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
        "SendFaxEx", [](struct soap* s, auto& request, auto& response) {
            std::size_t recipients = request.Recipients ? request.Recipients->item.size() : 0;
            long long bytes = 0;
            if (request.FaxJobFiles)
                for (auto* f : request.FaxJobFiles->item) bytes += f->FileData.__size;
            std::printf("job: %zu recipients, %lld file bytes\n", recipients, bytes);
            std::fflush(stdout);
            response.return_ = true;
            response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
            for (std::size_t i = 0; i < recipients; ++i) {
                auto* id = FaxWSLoop::soap_new_ns1__FaxJobId(s);
                id->JobId = "J-" + std::to_string(i + 1);
                response.FaxJobIds->item.push_back(id);
            }
            return SOAP_OK;
        });
    loopback::on<AccountMgmtLoop::_ns2__GetAuthenticatedUserAccount,
                 AccountMgmtLoop::_ns2__GetAuthenticatedUserAccountResponse>(
        "GetAuthenticatedUserAccount", [](struct soap* s, auto&, auto& response) {
            response.GetAuthenticatedUserAccountResult =
                AccountMgmtLoop::soap_new_ns2__GetAuthenticatedUserAccountResponse(s);
            return SOAP_OK;
        });
    loopback::LoopbackServer server(loopback::Schema::Both, pem);
    {
        std::ofstream out(portFile + ".tmp");
        out << server.port() << "\n";
    }
    std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(lifetime));
    return 0;
}
