/*
 * Answers Win32 queries for the computer and user name, the Windows version, environment variables
 * and the Windows folder from POSIX calls and fixed values. Most A and W exports share one
 * template: text is gathered as a std::string, converted by toCaller to the caller's character
 * type, and handed to copyIfFits. The templates differ in what they report as the length, so each
 * keeps its own convention. Environment reads and writes share one lock, which is not recursive.
 */
#include "w32/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "copy_out.h"
#include "w32/error.h"
#include "w32/folders.h"

extern char** environ;

namespace w32 {

namespace {

using detail::copyIfFits;
using detail::fromCaller;
using detail::toCaller;

// One lock for the environment calls of the layer (getenv and setenv are
// not safe against each other).
std::mutex& envLock() {
    // Never deleted, so code that runs during static destruction can still take the lock.
    static std::mutex* m = new std::mutex;
    return *m;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The value of a variable (exact name first, then any case); caller holds envLock.
std::optional<std::string> lookupLocked(const std::string& name) {
    // An entry is split at its first '=', so a name holding one counts as not set.
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    // Copied while the lock is held, because a later setenv or unsetenv may invalidate the
    // pointer.
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Only the part before '=' is compared: PATH finds the entry Path=/bin and yields /bin.
        // Among names that differ only in case, the first in environ wins.
        if (eq && equalNoCase(std::string_view(*e, static_cast<std::size_t>(eq - *e)), name)) return std::string(eq + 1);
    }
    return std::nullopt;
}

std::optional<std::string> lookup(const std::string& name) {
    std::lock_guard g(envLock());
    return lookupLocked(name);
}

std::string computerName() {
    // The zeroed array is one byte longer than the size passed on, so a name that fills it still
    // ends in a zero.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string name(host);
    // Keeps the first label only: build7.example becomes BUILD7.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    for (char& c : name) c = asciiUpper(c);
    return name;
}

// Looks up the effective user, doubling the buffer for as long as the entry does not fit. A
// missing entry shows as a null result with rc 0, hence both tests. The name points into buf and
// must be copied before returning.
std::optional<std::string> userName() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd pw{}, *result = nullptr;
    int rc;
    while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result)) == ERANGE) buf.resize(buf.size() * 2);
    if (rc != 0 || !result || !result->pw_name) return std::nullopt;
    return std::string(result->pw_name);
}

template <class C>
BOOL computerNameT(C* buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string utf8 = computerName();
    if (utf8.empty()) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    const auto name = toCaller(utf8, C{});
    // The size counts the terminator on failure but not on success: for PC the caller gets 3 when
    // the buffer is too small and 2 when the name was copied.
    if (!copyIfFits(name, buffer, *size)) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

template <class C>
BOOL userNameT(C* buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto utf8 = userName();
    if (!utf8) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    const auto name = toCaller(*utf8, C{});
    // The outcome is saved because *size is overwritten next. Unlike the computer name, the size
    // counts the terminator either way: ann gives 4.
    const bool fits = copyIfFits(name, buffer, *size);
    *size = static_cast<DWORD>(name.size() + 1);
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

template <class Info, class C>
BOOL versionT(Info* info, std::size_t exSize, const C* servicePack) {
    // The caller states its structure's size, which must match the plain or the extended layout.
    // Only fields common to both are written below.
    if (!info || (info->dwOSVersionInfoSize != sizeof(Info) && info->dwOSVersionInfoSize != exSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::size_t i = 0;
    for (; servicePack[i]; ++i) info->szCSDVersion[i] = servicePack[i];
    // Clears the rest of the 128 elements, which also ends the string: 14 characters leave indexes
    // 14 to 127 zero.
    std::fill(info->szCSDVersion + i, info->szCSDVersion + 128, C(0));
    return TRUE;
}

template <class Ex>
void fillEx(Ex* ex) {
    ex->wServicePackMajor = 1;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
}

template <class C>
DWORD getEnvT(const std::string& name, C* buffer, DWORD size) {
    const auto value = lookup(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const auto text = toCaller(*value, C{});
    // A short buffer returns the length with the terminator, a copy the length without it: for
    // abc, 4 against 3.
    if (!copyIfFits(text, buffer, size)) return static_cast<DWORD>(text.size() + 1);
    // An empty value also returns 0, so the last error is what tells it from a missing variable.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

BOOL setEnv(const std::string& name, const std::optional<std::string>& value) {
    if (name.empty() || name.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard g(envLock());
    // No value removes the variable, while an empty string sets it to empty. Removing one that is
    // not set succeeds.
    const int rc = value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    if (rc != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

// Replaces each %name% by its value and does not expand the inserted text again. With X=1, a%X%b%c
// gives a1b%c: the first pair is replaced, then the last % has no partner and the tail is copied
// as it is.
std::string expand(const std::string& source) {
    std::string out;
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t open = source.find('%', i);
        if (open == std::string::npos) break;
        const std::size_t close = source.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(source, i, open - i);
        const auto value = lookup(source.substr(open + 1, close - open - 1));
        // An unknown name stays with both its percent signs, and so does %%, whose name is empty.
        // The closing sign is used up and cannot open the next name.
        if (value) out += *value;
        else out.append(source, open, close - open + 1);
        i = close + 1;
    }
    out.append(source, i, std::string::npos);
    return out;
}

template <class C>
DWORD expandT(const std::string& source, C* buffer, DWORD size) {
    const auto text = toCaller(expand(source), C{});
    // The result is not needed: the length returned counts the terminator in both cases, and the
    // caller compares it with its own size.
    copyIfFits(text, buffer, size);
    return static_cast<DWORD>(text.size() + 1);
}

template <class C>
UINT windowsFolderT(C* buffer, UINT size) {
    const auto text = toCaller(folders::windowsFolder(), C{});
    if (!copyIfFits(text, buffer, size)) return static_cast<UINT>(text.size() + 1);
    return static_cast<UINT>(text.size());
}

// Null stays distinct from empty text, because setEnv removes the variable for one and stores an
// empty value for the other.
std::optional<std::string> optionalText(const char* v) {
    return v ? std::optional<std::string>(fromCaller(v)) : std::nullopt;
}
std::optional<std::string> optionalText(const WCHAR* v) {
    return v ? std::optional<std::string>(fromCaller(v)) : std::nullopt;
}

}  // namespace

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) { return computerNameT(buffer, size); }
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) { return computerNameT(buffer, size); }
BOOL GetUserNameA(LPSTR buffer, LPDWORD size) { return userNameT(buffer, size); }
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) { return userNameT(buffer, size); }

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!versionT(info, sizeof(OSVERSIONINFOEXA), "Service Pack 1")) return FALSE;
    // The extra fields exist only in the extended layout; filling them for the plain size would
    // write past the caller's structure.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) fillEx(reinterpret_cast<OSVERSIONINFOEXA*>(info));
    return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (!versionT(info, sizeof(OSVERSIONINFOEXW), u"Service Pack 1")) return FALSE;
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) fillEx(reinterpret_cast<OSVERSIONINFOEXW*>(info));
    return TRUE;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) { return getEnvT(fromCaller(name), buffer, size); }
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) { return getEnvT(fromCaller(name), buffer, size); }
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) { return setEnv(fromCaller(name), optionalText(value)); }
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) { return setEnv(fromCaller(name), optionalText(value)); }
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size) { return expandT(fromCaller(source), buffer, size); }
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size) { return expandT(fromCaller(source), buffer, size); }

// The system and Windows directory calls all report the same folder.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return windowsFolderT(buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return windowsFolderT(buffer, size); }
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return windowsFolderT(buffer, size); }
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return windowsFolderT(buffer, size); }

}  // namespace w32
