// Test peer for the mailslots.
//   read <name> <max> <count> [root]  creates the slot, prints "ready", then
//                                     "msg <text> <uid>" per message read
//                                     (or "error <code>"); "root" accepts root
//   hold <name>                       creates the slot, prints "ready", waits
//   write <name> <text>...            one message per text; "ok" or "error <code>"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "w32/error.h"
#include "w32/mailslot.h"

using namespace w32;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    if (mode == "read" && argc >= 5) {
        HANDLE h = CreateMailslotA(argv[2], static_cast<DWORD>(std::atoi(argv[3])), 20000, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::printf("fail %u\n", GetLastError());
            return 1;
        }
        if (argc >= 6 && std::strcmp(argv[5], "root") == 0) mailslot::acceptRootSenders(h, true);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) {
            char buf[4096];
            DWORD got = 0;
            mailslot::Sender sender;
            if (mailslot::readMessage(h, buf, sizeof buf, &got, &sender))
                std::printf("msg %.*s %u\n", static_cast<int>(got), buf, static_cast<unsigned>(sender.uid));
            else
                std::printf("error %u\n", GetLastError());
            std::fflush(stdout);
        }
        CloseHandle(h);
        return 0;
    }
    if (mode == "hold") {
        HANDLE h = CreateMailslotA(argv[2], 0, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::printf("fail %u\n", GetLastError());
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        sleep(60);  // the test kills us
        return 0;
    }
    if (mode == "write") {
        HANDLE h = mailslot::openWriter(argv[2]);
        if (h == INVALID_HANDLE_VALUE) {
            std::printf("fail %u\n", GetLastError());
            return 1;
        }
        auto stream = handles::get<StreamObject>(h);
        for (int i = 3; i < argc; ++i) {
            DWORD written = 0;
            if (stream->write(argv[i], static_cast<DWORD>(std::strlen(argv[i])), &written, nullptr))
                std::printf("ok\n");
            else
                std::printf("error %u\n", GetLastError());
        }
        CloseHandle(h);
        return 0;
    }
    return 2;
}
