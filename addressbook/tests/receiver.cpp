// Test helper: a stand-in for the message form's window.
//   bxbook_receiver <id file> <log file> <count> [<ms per message>]
// registers a window endpoint, writes its id to the id file, then handles
// WM_COPYDATA messages until <count> arrived (at most 30 s): each one is
// logged as "<dwData hex> <cbData> <first>|<last>|<fax>" and answered after
// <ms>; when another send was already waiting at that point, the line ends
// with " overlap" (the sender did not wait for the answer).
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "cgw/records.h"
#include "w32/text.h"
#include "w32/window.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const int count = std::atoi(argv[3]);
    const int delay = argc > 4 ? std::atoi(argv[4]) : 100;
    w32::WindowEndpoint window;
    int received = 0;
    std::ofstream log(argv[2], std::ios::binary);
    w32::HWND hwnd = window.create(u"BxformMainFrame", u"receiver", [&](w32::HWND, w32::UINT msg, w32::WPARAM,
                                                                        w32::LPARAM lParam) -> w32::LRESULT {
        if (msg != w32::WM_COPYDATA) return 0;
        const auto* data = reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam);
        RecipientRecord r{};
        cgw::decodeRecipient(data->lpData, data->cbData, r);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        struct pollfd p{window.fd(), POLLIN, 0};
        const bool overlap = ::poll(&p, 1, 0) > 0;
        char head[64];
        std::snprintf(head, sizeof head, "%llx %u ", static_cast<unsigned long long>(data->dwData), data->cbData);
        log << head << w32::text::utf16ToUtf8(cgw::fieldText(r.firstName)) << "|"
            << w32::text::utf16ToUtf8(cgw::fieldText(r.lastName)) << "|" << cgw::fieldText(r.faxNumber)
            << (overlap ? " overlap" : "") << "\n";
        log.flush();
        ++received;
        return 1;
    });
    if (!hwnd) return 3;
    {
        std::ofstream id(std::string(argv[1]) + ".tmp");
        id << w32::idFromHwnd(hwnd);
    }
    std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]);
    // Ends as soon as all came; the bound only decides how long a lost
    // message takes to show on a busy machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (received < count && std::chrono::steady_clock::now() < until) window.waitAndDispatch(200);
    return received == count ? 0 : 1;
}
