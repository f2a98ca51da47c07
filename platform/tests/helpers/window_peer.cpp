// Test peer for the window endpoints.
//   receive <class> <title>   registers a window, prints "ready <id>", then
//                             one line per message; ends on WM_CLOSE.
//   regmsg <name>             prints the registered message number.
#include <cstdio>
#include <cstring>
#include <string>

#include "w32/error.h"
#include "w32/text.h"
#include "w32/window.h"

using namespace w32;

namespace {

unsigned long long fnv(const void* data, std::size_t n) {
    unsigned long long h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<const unsigned char*>(data)[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "regmsg") == 0) {
        std::printf("%u\n", RegisterWindowMessageA(argv[2]));
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[1], "receive") != 0) return 2;
    bool done = false;
    int copies = 0;
    WindowEndpoint endpoint;
    HWND hwnd = endpoint.create(text::utf8ToUtf16(argv[2]), text::utf8ToUtf16(argv[3]),
                                [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_COPYDATA) {
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
            std::printf("copydata %lx %u %016llx\n", static_cast<unsigned long>(cds->dwData), cds->cbData,
                        fnv(cds->lpData, cds->cbData));
            std::fflush(stdout);
            return static_cast<LRESULT>(cds->cbData) * 1000 + ++copies;
        }
        if (msg == WM_CLOSE) {
            std::printf("close\n");
            done = true;
        } else {
            std::printf("msg %u %lu %ld\n", msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        }
        std::fflush(stdout);
        return static_cast<LRESULT>(wParam) + 1;
    });
    if (!hwnd) {
        std::printf("fail %u\n", GetLastError());
        return 1;
    }
    std::printf("ready %d\n", idFromHwnd(hwnd));
    std::fflush(stdout);
    // Bounded: a test that forgets to close us does not leave us behind.
    for (int idle = 0; !done && idle < 60;) {
        if (endpoint.waitAndDispatch(1000) == 0) ++idle;
        else idle = 0;
    }
    return done ? 0 : 3;
}
