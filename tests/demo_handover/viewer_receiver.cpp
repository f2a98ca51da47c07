// The running instance: registers its window, prints "ready <id>", waits
// for one command line handed over, prints "path <text>" and ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "handover.h"
#include "w32/error.h"
#include "w32/window.h"

using namespace w32;

int main() {
    std::string received;
    bool done = false;
    WindowEndpoint window;
    HWND hwnd = window.create(demo::kViewerClass, u"Brevonix Viewer", [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != WM_COPYDATA) return 0;
        auto* cds = static_cast<const COPYDATASTRUCT*>(reinterpret_cast<void*>(lParam));
        if (cds->dwData != demo::kCommandLineData) return 0;
        // Only within cbData, up to the terminator.
        const char* text = static_cast<const char*>(cds->lpData);
        received.assign(text ? text : "", text ? strnlen(text, cds->cbData) : 0);
        done = true;
        return 1;
    });
    if (!hwnd) {
        std::printf("fail %u\n", GetLastError());
        return 1;
    }
    std::printf("ready %d\n", idFromHwnd(hwnd));
    std::fflush(stdout);
    for (int waited = 0; !done && waited < 60; ++waited) window.waitAndDispatch(1000);
    if (!done) return 2;
    std::printf("path %s\n", received.c_str());
    return 0;
}
