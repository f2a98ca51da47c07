/*
 * Answers small system queries: a pseudo-random number, the system version in two forms, and the
 * text of an error code in ANSI or UTF-16. Both version queries read the same kind of snapshot,
 * which is all zeros when the platform call fails. Both message calls share one lookup, where an
 * empty string means no text. The random state is a single shared atomic, so a seed set by one
 * caller steers the numbers others get.
 */
#include "ulvhlps/sysinfo.h"

#include <atomic>
#include <cstring>
#include <string>

#include "chars.h"
#include "w32/error.h"
#include "w32/system.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {

using w32::WCHAR;

std::atomic<w32::LONG> g_seed{1234};

// The version the platform layer answers for the whole system.
w32::OSVERSIONINFOW systemversion() {
    w32::OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!w32::GetVersionExW(&info)) info = {};
    return info;
}

// The platform's text for a code, or empty when it has none.
std::string errortext(w32::DWORD code) {
    const char* unknown = w32::ErrorText(0xFFFFFFFFu);
    const char* text = w32::ErrorText(code);
    // A code whose text equals that of 0xFFFFFFFF is taken as unknown and yields empty; 0xFFFFFFFF
    // itself is exempt and keeps its text.
    if (!text || (code != 0xFFFFFFFFu && std::strcmp(text, unknown) == 0)) return {};
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != '\r' && *p != '\n') s += *p;
    return s;
}

}  // namespace

void hlp_system::setrandomseed(w32::LONG seed) { g_seed.store(seed, std::memory_order_relaxed); }

int hlp_system::getrandom(int n) {
    if (n <= 0) return 0;
    w32::DWORD s = static_cast<w32::DWORD>(g_seed.load(std::memory_order_relaxed));
    // Unsigned arithmetic lets the product wrap. From the initial seed 1234 this gives 42050516,
    // the division 8410103, the increment 8410104 and the mask 21496, which becomes the next seed;
    // getrandom(10) then returns 6.
    s = s * 34049u + 34050u;
    w32::LONG v = static_cast<w32::LONG>(s) / 5;
    v = static_cast<w32::LONG>(static_cast<w32::DWORD>(v) + 1u);
    // The signed division can leave v negative; the mask brings it into 0 to 65535, so the
    // remainder cannot be negative.
    v &= 0xFFFF;
    g_seed.store(v, std::memory_order_relaxed);
    return v % n;
}

int hlp_system::getosversion(w32::DWORD* major, w32::DWORD* minor, w32::DWORD* build) {
    const w32::OSVERSIONINFOW info = systemversion();
    if (major) *major = info.dwMajorVersion;
    if (minor) *minor = info.dwMinorVersion;
    if (build) *build = info.dwBuildNumber;
    // The result tells the platform kind, not success: a failed query also gives 0, with zeros in
    // the outputs.
    return info.dwPlatformId == 2 ? 1 : 0;
}

int hlp_system::getostype() {
    const w32::OSVERSIONINFOW info = systemversion();
    const w32::DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    switch (info.dwPlatformId) {
    case 0: return 4;
    case 1: return minor == 0 ? 2 : minor == 10 ? 3 : minor == 90 ? 7 : 9;
    // From major 5 up just the minor number decides, so 5.1 and 6.1 both give 6.
    case 2: return major < 5 ? 1 : minor == 0 ? 5 : minor == 1 ? 6 : 8;
    default: return 0;
    }
}

int hlp_system::formatmessage(char* out, int size, w32::DWORD code, w32::HMODULE) {
    if (!out || size <= 0) return 0;
    std::string text = errortext(code);
    if (text.empty()) {
        w32::SetLastError(w32::ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The platform's texts are UTF-8.
    chars::copycut<char>(out, static_cast<std::size_t>(size), w32::text::utf8ToAnsi(text));
    return 1;
}

int hlp_system::formatmessagew(WCHAR* out, int size, w32::DWORD code, w32::HMODULE) {
    if (!out || size <= 0) return 0;
    std::string text = errortext(code);
    if (text.empty()) {
        w32::SetLastError(w32::ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    chars::copycut<WCHAR>(out, static_cast<std::size_t>(size), w32::text::utf8ToUtf16(text));
    return 1;
}

}  // namespace ulvhlps
