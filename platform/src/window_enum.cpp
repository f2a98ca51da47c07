// Listing the user's windows, their class names, and dispatching the calling
// thread's window messages one at a time.
#include <string>

#include "w32/error.h"
#include "w32/text.h"
#include "w32/window.h"
#include "window_folder.h"

namespace w32 {

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::string dir = windowfolder::folder();
    if (dir.empty()) return FALSE;
    if (!proc) return TRUE;
    for (const auto& entry : windowfolder::list(dir))
        if (!proc(hwndFromId(entry.id), lParam)) break;
    return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR className, int size) {
    if (!className || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    className[0] = 0;
    LONG id = idFromHwnd(hwnd);
    std::string dir = id > 0 && hwnd != HWND_BROADCAST ? windowfolder::folder() : std::string();
    if (!dir.empty()) {
        for (const auto& entry : windowfolder::list(dir)) {
            if (entry.id != id) continue;
            std::u16string name = windowfolder::classOf(entry);
            std::size_t n = text::utf16CutLength(name, static_cast<std::size_t>(size) - 1);
            name.copy(className, n);
            className[n] = 0;
            return static_cast<int>(n);
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

namespace windows {

bool dispatchThreadMessage() {
    // Looked up one by one: a handler may destroy another window of the thread.
    for (LONG id : windowfolder::localIdsOnThisThread()) {
        auto* impl = windowfolder::localOnThisThread(id);
        if (impl && windowfolder::dispatchOne(impl)) return true;
    }
    return false;
}

}  // namespace windows

}  // namespace w32
