#include "bxfaxapi/registration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "w32/folders.h"

namespace bxfaxapi {
namespace {

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    return w32::folders::home() + "/.local/share";
}

// The Exec line takes shell-like quoting: a path with anything beyond plain
// characters goes in single quotes.
std::string quoted(const std::string& path) {
    if (path.find_first_of(" \t\n'\"\\$`;&|<>()*?[]#~%") == std::string::npos) return path;
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string activationFilePath() { return dataHome() + "/dbus-1/services/" + kServiceName + ".service"; }

std::string activationFileText(const std::string& programPath) {
    return std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + quoted(programPath) + " -automation\n";
}

bool writeActivationFile(const std::string& programPath) {
    const std::string path = activationFilePath();
    const std::string text = activationFileText(programPath);
    if (readAll(path) == text) return true;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!w32::folders::makeDirs(folder, 0755)) return false;
    std::string temp = folder + "/.bxfaxapi-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool removeActivationFile() { return unlink(activationFilePath().c_str()) == 0 || errno == ENOENT; }

}  // namespace bxfaxapi
