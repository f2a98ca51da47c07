/*
 * Turns the path tokens of the set-up into real folders. expandPath works on the caller's string
 * in place and asks localFolder for the library's own folder and serverBin for CUPS'. Nothing is
 * cached, so a changed CUPS_SERVERBIN counts from the next call.
 */
#include "paths.h"

#include <cstdlib>

#include "setuplog.h"
#include "w32/module.h"

namespace bxprnsetup {

// Its own address leads to the module that holds this code, whichever program loaded it. A path
// that fills the buffer may be cut, so it is refused like a failure, with an empty result.
std::string localFolder() {
    w32::HMODULE self = w32::moduleFromAddress(reinterpret_cast<const void*>(&localFolder));
    char path[4096] = {};
    const w32::DWORD n = self ? w32::GetModuleFileNameA(self, path, sizeof path) : 0;
    if (n == 0 || n >= sizeof path) return {};
    std::string p(path, n);
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string serverBin() {
    const char* env = std::getenv("CUPS_SERVERBIN");
    return env && *env ? std::string(env) : std::string("/usr/lib/cups");
}

namespace {

void trim(std::string& s) {
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool replaceFirst(std::string& s, const std::string& token, const std::string& value) {
    const std::size_t at = s.find(token);
    if (at != std::string::npos) s.replace(at, token.size(), value);
    return true;
}

}  // namespace

// On failure the string may already be changed: trimmed, and with %printdir% replaced. An unknown
// token stays in the path and is no error.
bool expandPath(std::string& path) {
    logInfo("i_expandpath _ expanding path '%s'", path.c_str());
    trim(path);
    if (path.find("%printdir%") != std::string::npos) replaceFirst(path, "%printdir%", serverBin() + "/filter");
    if (path.find("%local%") != std::string::npos) {
        const std::string local = localFolder();
        if (local.empty()) {
            logError("i_expandpath _ Failed to get filename with module directory.");
            return false;
        }
        replaceFirst(path, "%local%", local);
    }
    if (path.find("%system%") != std::string::npos) replaceFirst(path, "%system%", serverBin() + "/backend");
    logInfo("i_expandpath _ successfully expanded to path '%s'", path.c_str());
    return true;
}

}  // namespace bxprnsetup
