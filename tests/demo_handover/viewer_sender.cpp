// The second instance: finds the running one by its window class and hands
// it the command line (argv[1]); prints "handed over" or "no running instance".
#include <cstdio>
#include <string>

#include "handover.h"
#include "w32/error.h"
#include "w32/window.h"

using namespace w32;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HWND running = FindWindowW(demo::kViewerClass, nullptr);
    if (!running) {
        std::printf("no running instance\n");
        return 1;
    }
    std::string commandLine = argv[1];
    COPYDATASTRUCT cds{demo::kCommandLineData, static_cast<DWORD>(commandLine.size() + 1), commandLine.data()};
    if (SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 1) {
        std::printf("refused %u\n", GetLastError());
        return 1;
    }
    std::printf("handed over\n");
    return 0;
}
