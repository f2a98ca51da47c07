/*
 * Hands a command text to an already running viewer window through WM_COPYDATA and returns 0 if
 * that window answers 1, 1 for another answer, and 2 if no window is found or the send fails or
 * times out.
 */
#include "viewer/ddeclient.h"

#include "viewer/wire.h"
#include "w32/window.h"

namespace viewer {

int sendDdeCommands(const std::string& text, w32::DWORD timeoutMs) {
    w32::HWND running = w32::FindWindowW(kWindowClass, nullptr);
    if (!running) return 2;
    std::string bytes = text;
    bytes.push_back('\0');
    w32::COPYDATASTRUCT data{kCopyDataDdeExecute, static_cast<w32::DWORD>(bytes.size()), bytes.data()};
    w32::DWORD_PTR result = 0;
    if (!w32::SendMessageTimeoutW(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data),
                                  w32::SMTO_NORMAL, timeoutMs, &result))
        return 2;
    return result == 1 ? 0 : 1;
}

}  // namespace viewer
