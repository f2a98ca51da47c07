// Pumping the thread's window messages and finding top-level windows.
#include "ulvhlps/windowhelpers.h"

#include <string>

#include "chars.h"
#include "w32/text.h"
#include "w32/time.h"
#include "w32/window.h"

namespace ulvhlps {

using namespace w32;

namespace {

// Titles and class names are compared on at most this many characters.
constexpr int kTextChars = 511;
constexpr DWORD kWaitStepMs = 100;
constexpr DWORD kWaitLimitMs = 60000;

std::string lowered(std::string s) {
    for (char& c : s) c = chars::lower(c);
    return s;
}

// A window's text (title or class) in ANSI, lower-cased, cut to kTextChars.
template <class Get>
std::string windowtext(HWND hwnd, Get get) {
    WCHAR buffer[kTextChars + 1];
    int n = get(hwnd, buffer, kTextChars + 1);
    return lowered(text::fromWide(std::u16string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), CP_ACP));
}

struct Search {
    const std::string* title;      // lower-cased, or null
    const std::string* classname;  // likewise
    HWND found = nullptr;
};

BOOL matches(HWND hwnd, LPARAM context) {
    auto* s = reinterpret_cast<Search*>(context);
    if (!IsWindow(hwnd)) return TRUE;
    if (s->classname && !windowtext(hwnd, GetClassNameW).starts_with(*s->classname)) return TRUE;
    if (s->title && !windowtext(hwnd, GetWindowTextW).starts_with(*s->title)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

}  // namespace

void hlp_window::pumpmessages(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        windows::dispatchThreadMessage();
        Sleep(1);
    } while (GetTickCount() - start < ms);  // unsigned difference: safe across the wrap
}

HWND hlp_window::findtopwindow(const char* title, const char* classname) {
    if (!title && !classname) return nullptr;
    std::string t = title ? lowered(title) : std::string();
    std::string c = classname ? lowered(classname) : std::string();
    Search search{title ? &t : nullptr, classname ? &c : nullptr};
    EnumWindows(matches, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int hlp_window::istopwindow(const char* title, const char* classname) {
    return findtopwindow(title, classname) ? 1 : 0;
}

HWND hlp_window::waitfortopwindow(const char* title, const char* classname) {
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND hwnd = findtopwindow(title, classname)) return hwnd;
        if (GetTickCount() - start >= kWaitLimitMs) return nullptr;
        Sleep(kWaitStepMs);
    }
}

}  // namespace ulvhlps
